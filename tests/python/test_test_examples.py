"""get_test_examples as the tool calls it: configuration text in, list of dicts out."""

import json
import os

import pytest

import vyr_utils


class Project:
    """A project folder whose files get explicit modification times (seconds)."""

    def __init__(self, root):
        self.root = root

    def __truediv__(self, relative):
        return self.root / relative

    def write(self, relative, content, seconds=1_000_000):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(content)
        set_time(path, seconds)
        return path


def set_time(path, seconds):
    os.utime(path, ns=(seconds * 10**9, seconds * 10**9))


@pytest.fixture
def project(tmp_path):
    return Project(tmp_path)


def examples(config_json, project, file_path="app/user.py", method_name="save", **kwargs):
    return vyr_utils.get_test_examples(
        config_json, str(project.root), file_path, method_name, **kwargs
    )


def test_returns_dicts_with_name_path_content_in_that_order(project):
    project.write("tests/unit/test_user.py", "def test_save():\n    save()\n", 20)
    project.write("tests/test_other.py", "def test_other(): pass\n", 10)
    result = examples("{}", project)
    assert result == [
        {
            "name": "test_user.py",
            "path": "tests/unit/test_user.py",
            "content": "def test_save():\n    save()\n",
        }
    ]
    assert list(result[0]) == ["name", "path", "content"]


@pytest.mark.parametrize(
    "config_json",
    [
        "",
        "not json at all",
        '{"test_directory": ELSEWHERE,}',
        '{"test_directory": ELSEWHERE} {}',
        pytest.param(
            '{"test_directory": ELSEWHERE, "deep": ' + "[" * 200 + "]" * 200 + "}",
            id="nesting-beyond-the-limit",
        ),
        "[ELSEWHERE]",
        "null",
        "42",
        "ELSEWHERE",
        '{"test_directory": 7}',
        '{"test_directory": null}',
        '{"test_directory": {"path": ELSEWHERE}}',
    ],
)
def test_unusable_configuration_behaves_as_an_empty_object(project, config_json):
    project.write("tests/test_default.py", "save()\n")
    project.write("elsewhere/test_elsewhere.py", "save()\n")
    config_json = config_json.replace("ELSEWHERE", json.dumps(str(project / "elsewhere")))
    assert [e["path"] for e in examples(config_json, project)] == ["tests/test_default.py"]


def test_configured_test_directory_is_used(project):
    project.write("tests/test_default.py", "save()\n")
    project.write("elsewhere/test_elsewhere.py", "save()\n")
    config_json = json.dumps({"test_directory": str(project / "elsewhere"), "api_key": "k"})
    assert [e["path"] for e in examples(config_json, project)] == ["elsewhere/test_elsewhere.py"]


def test_default_directories_are_tried_in_order(project):
    project.write("tests", "a regular file, passed over")
    project.write("spec/test_spec.py", "save()\n")
    project.write("test/test_test.py", "save()\n")
    assert [e["path"] for e in examples("{}", project)] == ["test/test_test.py"]


def test_no_test_directory_raises_value_error_even_with_configured_examples(project):
    project.write("examples/good.py", "def test_good(): pass\n")
    config = json.dumps({"test_examples": [{"name": "good", "path": "examples/good.py"}]})
    with pytest.raises(ValueError) as raised:
        examples(config, project)
    assert type(raised.value) is ValueError
    assert raised.value.args == ("No test directory found",)


def test_configured_examples_in_array_order_with_their_exact_paths(project):
    project.write("tests/empty.py", "")
    project.write("tests/x.py", "def test_x(): pass\n")
    project.write("tests/blank.py", " \n\t")
    config = {
        "framework": "fastapi",
        "test_directory": str(project / "no_such_dir"),
        "test_examples": [
            {"name": "second", "path": "tests/../tests/x.py"},
            {"name": "not a file", "path": "tests"},
            {"name": "blank", "path": "tests/blank.py"},
            {"name": 3, "path": "tests/x.py"},
            "tests/x.py",
            {"name": "first", "path": "tests/x.py"},
        ],
    }
    result = examples(json.dumps(config), project)
    assert [(e["name"], e["path"]) for e in result] == [
        ("second", "tests/../tests/x.py"),
        ("first", "tests/x.py"),
    ]


def test_project_with_only_unusable_tests_gives_an_empty_list(project):
    project.write("tests/empty.py", "")
    project.write("tests/unit/blank.py", "\u3000\u00a0\n")
    project.write("tests/big.py", "x" * 512000)
    assert examples("{}", project) == []


def test_relative_test_directory_resolves_against_the_working_directory(tmp_path, run_python):
    (tmp_path / "work" / "tests").mkdir(parents=True)
    (tmp_path / "work" / "tests" / "test_here.py").write_text("save()\n")
    (tmp_path / "root" / "tests").mkdir(parents=True)
    (tmp_path / "root" / "tests" / "test_root.py").write_text("save()\n")
    result = run_python(
        f"""
        import vyr_utils
        found = vyr_utils.get_test_examples(
            '{{"test_directory": "tests"}}', {str(tmp_path / "root")!r}, "a.py", "save")
        print([e["path"] for e in found])
        """,
        cwd=tmp_path / "work",
    )
    assert result.stderr == ""
    assert result.stdout == "['tests/test_here.py']\n"


def test_class_name_none_is_the_same_as_leaving_it_out(project):
    project.write("tests/test_a.py", "uses Widget\n", 10)
    project.write("tests/test_b.py", "uses Gadget\n", 20)
    left_out = examples("{}", project, method_name="absent")
    assert examples("{}", project, method_name="absent", class_name=None) == left_out
    assert [e["path"] for e in left_out] == ["tests/test_b.py", "tests/test_a.py"]
    with_class = examples("{}", project, method_name="absent", class_name="Widget")
    assert [e["path"] for e in with_class] == ["tests/test_a.py"]


@pytest.mark.parametrize(
    "arguments, message",
    [
        (({}, "/p", "a.py", "m"), "argument 'config_json': 'dict' object cannot be cast as 'str'"),
        (("{}", "/p", "a.py", "m", 5), "argument 'class_name': 'int' object cannot be cast as 'str'"),
        (("{}", "/p", "a.py"), "get_test_examples() missing 1 required positional argument: 'method_name'"),
    ],
)
def test_argument_errors_are_the_bindings_type_errors(arguments, message):
    with pytest.raises(TypeError) as raised:
        vyr_utils.get_test_examples(*arguments)
    assert str(raised.value) == message


def test_bad_entries_are_skipped_silently(project):
    tests = project / "tests"
    project.write("tests/test_good.py", "def test_good(): save()\n", 10)
    project.write("tests/test_latin1.py", b"# caf\xe9 save()\n", 20)
    project.write("tests/test_dir.py/inner.txt", "a directory with a .py name")
    os.symlink(project / "missing.py", tests / "test_dangling.py")
    os.mkfifo(tests / "test_pipe.py")  # reading it must not wait for a writer
    set_time(tests / "test_pipe.py", 30)
    os.symlink("/dev/zero", tests / "test_zero.py")  # endless: reading must stop
    weird = os.fsencode(tests) + b"/test_\xff.py"
    with open(weird, "wb") as handle:
        handle.write(b"save() in a file whose name is not UTF-8\n")
    set_time(weird, 5)

    result = examples("{}", project)
    assert [(e["name"], e["path"]) for e in result] == [
        ("test_good.py", "tests/test_good.py"),
        ("unknown", "tests/test_\ufffd.py"),
    ]
