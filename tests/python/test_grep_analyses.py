"""The analyses that search the project with grep: the command lines they run, the way grep's
output is read, call sites, inheritors, class definitions, related files and existing tests."""

import json
import os
from pathlib import Path

import pytest
import vyr_utils
from grep_support import (  # noqa: F401 - fixtures
    add_files,
    EXCLUDE_ARGS,
    GREP_KEYS,
    grep_runs,
    hanging_grep,
    project,
    run,
    scripts,
)


def hits_by_place(hits):
    return sorted(hits, key=lambda hit: (hit["file"], hit["line"]))


COMMAND_LINES = [
    ("call_sites", "m.py", None, ["-rn", "-E"], "load\\(", ""),
    ("call_sites", "m.py", "Repo", ["-rn", "-E"], "(Repo[^a-zA-Z0-9].*)?load\\(", ""),
    ("inheritors", "m.py", "Base", ["-rn", "-E"], "class\\s+\\w+\\s*\\(.*Base.*\\)\\s*:", ""),
    ("class_definitions", "m.py", None, ["-rn", "-E"], "class\\s+Repo\\s*[:\\(]", ""),
    ("related_files", "app/models.py", None, ["-rl"], "import models", ""),
    ("existing_tests", "m.py", None, ["-rl"], "load", "tests"),
]


@pytest.mark.parametrize("key, file_path, class_name, mode, pattern, below_root", COMMAND_LINES)
@pytest.mark.parametrize("root_form", ["absolute with a trailing slash", "dot"])
def test_command_line(add_files, project, grep_runs, run, monkeypatch, root_form, key, file_path, class_name, mode,
                      pattern, below_root):
    add_files({"m.py": "class Repo:\n    pass\n", "tests/__init__.py": ""})
    monkeypatch.chdir(project)
    root = "." if root_form == "dot" else str(project) + "/"
    start = str(Path(root) / below_root)  # pathlib's form: no trailing slash, no ./ in front
    run(key, root, file_path, "load", class_name)
    assert grep_runs() == [mode + ["--include=*.py"] + EXCLUDE_ARGS + [pattern, start]]


READ_OUTPUT = [
    ("nothing", "", []),
    ("white space only", " \n\t\n", []),
    (
        "colons in the content, white space around it",
        "./a.py:3:    x = {'k': v}  \n",
        [{"file": "./a.py", "line": 3, "content": "x = {'k': v}"}],
    ),
    (
        "other shapes dropped, order and duplicates kept",
        "Binary file ./b.py matches\n./b.py:x:y\n./b.py:7\n./c.py:2:second\n./a.py:1:first\n./c.py:2:second\n",
        [
            {"file": "./c.py", "line": 2, "content": "second"},
            {"file": "./a.py", "line": 1, "content": "first"},
            {"file": "./c.py", "line": 2, "content": "second"},
        ],
    ),
    ("content cut after stripping", "a.py:1:  " + "x" * 250, [{"file": "a.py", "line": 1, "content": "x" * 200}]),
    ("int() of the line field", "a.py: 4 :c", [{"file": "a.py", "line": 4, "content": "c"}]),
]


@pytest.mark.parametrize("case, output, hits", READ_OUTPUT, ids=[case[0] for case in READ_OUTPUT])
def test_reading_grep_output(scripts, case, output, hits):
    analyzer = scripts["call_sites"].StandaloneCallSitesAnalyzer(".")
    assert analyzer._parse_grep_output(output) == hits


CALLERS = {
    "repo.py": """\
        class Repo:
            def load(self, key):
                return key

            def warm(self):
                self.load("a")  # warm the cache
                reload(self)

        def other(x=load()):
            pass
        """,
    "service.py": """\
        async def load():
            pass

        def serve(repo):
            text = "load(" if repo else None
            return repo.load("b")
        """,
}


@pytest.mark.parametrize("class_name", [None, "Repo"])
def test_call_sites_keep_calls_and_drop_definitions(add_files, project, run, monkeypatch, class_name):
    add_files(CALLERS)
    monkeypatch.chdir(project)
    sites = run("call_sites", ".", "repo.py", "load", class_name)
    assert [(site["file"], site["line"], site["content"]) for site in hits_by_place(sites)] == [
        ("./repo.py", 6, 'self.load("a")  # warm the cache'),
        ("./repo.py", 7, "reload(self)"),
        ("./service.py", 5, 'text = "load(" if repo else None'),
        ("./service.py", 6, 'return repo.load("b")'),
    ]


def test_call_site_context_is_cut_at_the_ends_of_the_file(add_files, project, run):
    long_lines = [f"line{n} = {n}" for n in range(1, 41)]
    long_lines[2] = "fetch()"
    short_lines = [f"line{n} = {n}" for n in range(1, 15)] + ["fetch()"]
    add_files({"long.py": "\n".join(long_lines) + "\n", "short.py": "\n".join(short_lines)})
    sites = hits_by_place(run("call_sites", project, "x.py", "fetch"))
    assert [(site["line"], site["context_start_line"], site["context"]) for site in sites] == [
        (3, 1, "\n".join(long_lines[0:13])),
        (15, 5, "\n".join(short_lines[4:15])),
    ]


def test_long_lines_are_cut_to_200_characters(add_files, project, run):
    line = "    fetch(" + ", ".join(f"argument_{n}" for n in range(30)) + ")"
    add_files({"wide.py": (line + "\n").encode()})
    [site] = run("call_sites", project, "wide.py", "fetch")
    assert site["content"] == line.strip()[:200]
    assert site["context"] == line


def test_excluded_directories_are_skipped_only_by_their_exact_name(add_files, project, run):
    hidden = ["venv/a.py", "deep/er/.git/b.py", "pkg/build/c.py", "node_modules/d.py", "x/egg-info/e.py", ".tox/f.py"]
    shown = ["mypkg.egg-info/g.py", "builder/h.py"]
    add_files({name: "fetch()\n" for name in hidden + shown})
    found = {site["file"] for site in run("call_sites", project, "x.py", "fetch")}
    assert found == {f"{project}/{name}" for name in shown}


def test_undecodable_file_keeps_its_hit_without_context(add_files, project, run, monkeypatch):
    # In the C locale grep prints the lines of any file instead of calling it binary.
    monkeypatch.setenv("LC_ALL", "C")
    add_files({"latin1.py": b"# caf\xe9\nfetch()\n"})
    assert run("call_sites", project, "x.py", "fetch") == [
        {"file": f"{project}/latin1.py", "line": 2, "content": "fetch()"}
    ]


def test_undecodable_matched_line_ends_the_analysis(add_files, project, run, monkeypatch, capsys):
    monkeypatch.setenv("LC_ALL", "C")
    add_files({"ok.py": "fetch()\n", "latin1.py": b"fetch()  # caf\xe9\n"})
    assert run("call_sites", project, "x.py", "fetch") == []
    out = capsys.readouterr().out
    assert out.startswith("Error in embedded call sites analyzer: ") and "can't decode" in out


@pytest.mark.parametrize(
    "key, class_name", [("call_sites", "Re(po"), ("inheritors", "Ba(se"), ("inheritors", "Ba[se")]
)
def test_malformed_class_name_gives_nothing_silently(add_files, project, run, capsys, key, class_name):
    add_files({"m.py": "class Child(Base):\n    def load(self):\n        self.load()\n"})
    assert run(key, project, "m.py", "load", class_name) == []
    assert capsys.readouterr().out == ""


def test_inheritors_match_the_name_anywhere_in_a_one_line_base_list(add_files, project, run):
    add_files(
        {
            "base.py": "class Base(object):\n    pass\n",
            "children.py": """\
                class Child(Base):
                    pass
                class Model(BaseModel):
                    pass
                class Spread(
                    Base,
                ):
                    pass
                # class Old(Base):
                text = "class Quoted(Base):"
                """,
        },
    )
    hits = run("inheritors", project, "base.py", "anything", "Base")
    assert [(hit["line"], hit["content"]) for hit in hits] == [
        (1, "class Child(Base):"),
        (3, "class Model(BaseModel):"),
        (9, "# class Old(Base):"),
        (10, 'text = "class Quoted(Base):"'),
    ]
    assert {hit["file"] for hit in hits} == {f"{project}/children.py"}


def test_class_definitions_search_the_first_five_names_in_code_order(add_files, project, grep_runs, run):
    add_files(
        {
            "words.py": '''\
                """Zeta and Alpha meet Beta."""
                MAX_SIZE = Optional[List]  # X, Gamma
                def f(a: Delta) -> Epsilon:
                    return None
                ''',
            "models.py": """\
                class Alpha:
                    pass
                class AlphaBeta:
                    pass
                class Gamma (Base):
                    pass
                class Zeta:
                    pass
                """,
        },
    )
    hits = run("class_definitions", project, project / "words.py", "f")
    searched = [run_args[-2].split("\\s+")[1].split("\\s*")[0] for run_args in grep_runs()]
    assert searched == ["Alpha", "Beta", "Delta", "Epsilon", "Gamma"]
    assert [(hit["line"], hit["content"]) for hit in hits] == [(1, "class Alpha:"), (5, "class Gamma (Base):")]


@pytest.mark.parametrize(
    "key, file_name, source, class_name",
    [
        ("class_definitions", "missing.py", None, None),
        ("class_definitions", ".", None, None),
        ("class_definitions", "typing_only.py", "x: Optional[List] = None\nflag = True\n", None),
        ("inheritors", "m.py", "class Child(Base):\n    pass\n", None),
        ("inheritors", "m.py", "class Child(Base):\n    pass\n", ""),
        ("existing_tests", "m.py", "def load():\n    pass\n", None),
    ],
)
def test_nothing_to_search_runs_no_grep(add_files, project, grep_runs, run, key, file_name, source, class_name):
    if source is not None:
        add_files({file_name: source})
    assert run(key, project, project / file_name, "load", class_name) == []
    assert grep_runs() == []


def test_related_files_hold_the_phrase_import_and_the_stem(add_files, project, run, monkeypatch):
    add_files(
        {
            "app/__init__.py": "",
            "app/models.py": "# callers write: from app import models\nclass User:\n    pass\n",
            "views.py": "from app import models\n",
            "tasks.py": "from app.models import User\n",
            "jobs.py": "import app.models\n",
            "notes.txt": "import models\n",
        },
    )
    monkeypatch.chdir(project)
    assert sorted(run("related_files", ".", "app/models.py", "anything")) == ["./app/models.py", "./views.py"]


TEST_LAYOUTS = [
    ("tests/ before test/", {"tests/test_a.py": "load()", "test/test_b.py": "load()"}, ["tests/test_a.py"]),
    ("a file named tests is no directory", {"tests": "load()", "test/test_b.py": "load()"}, ["test/test_b.py"]),
    ("spec/ last", {"spec/check.py": "load()", "other/test_c.py": "load()"}, ["spec/check.py"]),
    (
        "part of a word, any file name, exclusions below the test directory",
        {
            "tests/fixtures/data.py": "x = preload_all",
            "tests/helpers.py": "# see load",
            "tests/venv/t.py": "load()",
            "tests/build/t.py": "load()",
            "tests/readme.txt": "load",
            "tests/test_other.py": "save()",
        },
        ["tests/fixtures/data.py", "tests/helpers.py"],
    ),
]


@pytest.mark.parametrize("case, files, expected", TEST_LAYOUTS, ids=[case[0] for case in TEST_LAYOUTS])
def test_existing_tests_search_one_test_directory(add_files, project, run, monkeypatch, case, files, expected):
    add_files(files)
    assert sorted(run("existing_tests", project, "m.py", "load")) == [f"{project}/{name}" for name in expected]
    monkeypatch.chdir(project)
    assert sorted(run("existing_tests", ".", "m.py", "load")) == expected


def test_hanging_grep_is_stopped_at_its_time_out(add_files, project, hanging_grep, run, capsys):
    add_files({"m.py": "class Repo:\n    pass\n"})
    assert run("class_definitions", project, project / "m.py", "load") == []
    out = capsys.readouterr().out
    assert out.startswith("Error in embedded class definitions analyzer: Command ")
    assert out.endswith(" timed out after 3 seconds\n")


# A project in which each of the seven analyses starts grep.
EVERY_ANALYSIS_GREPS = {
    "app/models.py": """\
        class Repo(Base):
            def load(self, user: User) -> Item:
                return fetch_remote()
        """,
    "tests/test_models.py": "load()\n",
}

DEFAULTS = {
    "call_sites": ([], "call sites"),
    "inheritors": ([], "inheritors"),
    "class_definitions": ([], "class definitions"),
    "related_files": ([], "related files"),
    "existing_tests": ([], "existing tests"),
    "type_references": ({}, "type references"),
    "called_functions": ([], ""),
}


def test_without_grep_each_analysis_prints_its_line_and_gives_its_default(add_files, project, monkeypatch, capsys):
    add_files(EVERY_ANALYSIS_GREPS)
    monkeypatch.chdir(project)
    monkeypatch.setenv("PATH", str(project / "no-such-bin"))
    context = json.loads(vyr_utils.get_context("app/models.py", "load", "Repo"))
    assert {key: context[key] for key in GREP_KEYS} == {key: DEFAULTS[key][0] for key in GREP_KEYS}
    cause = "[Errno 2] No such file or directory: 'grep'"
    expected = {f"Error in embedded {kind + ' ' if kind else ''}analyzer: {cause}" for _, kind in DEFAULTS.values()}
    assert set(capsys.readouterr().out.splitlines()) == expected


def test_names_reach_grep_as_plain_arguments(add_files, project, grep_runs, monkeypatch, capsys):
    add_files(EVERY_ANALYSIS_GREPS)
    monkeypatch.chdir(project)
    method = "$(touch made_by_method)"
    class_name = "`touch made_by_class`;touch made_by_semicolon|"
    file_path = "app/$(touch made_by_file).py"
    vyr_utils.get_context(file_path, method, class_name)
    patterns = {run_args[-2] for run_args in grep_runs()}
    assert {
        f"({class_name}[^a-zA-Z0-9].*)?{method}\\(",
        f"class\\s+\\w+\\s*\\(.*{class_name}.*\\)\\s*:",
        "import $(touch made_by_file)",
        method,
    } <= patterns
    made = [name for folder, _, names in os.walk(project.parent) for name in names if name.startswith("made_by")]
    assert made == []
    assert capsys.readouterr().out == ""


# Each of the seven analyses finds something in this project.
FINDS_SOMETHING_EVERYWHERE = {
    "app/models.py": """\
        class Repo:
            def load(self, user: User) -> None:
                return fetch()
        """,
    "app/users.py": """\
        from app import models

        class User(Repo):
            pass

        def fetch():
            return models.Repo().load(None)
        """,
    "tests/test_models.py": "load()\n",
}


@pytest.mark.parametrize("root_name", ["build", "venv", "dist"])
def test_a_project_named_like_an_excluded_directory_is_searched(tmp_path, write_file, monkeypatch, root_name):
    def context_below(name):
        for path, text in FINDS_SOMETHING_EVERYWHERE.items():
            write_file(f"{name}/{path}", text)
        monkeypatch.chdir(tmp_path / name)
        text = vyr_utils.get_context("app/models.py", "load", "Repo")
        return json.loads(text.replace(str(tmp_path / name), "ROOT"))

    plain = context_below("project")
    assert all(plain[key] for key in GREP_KEYS)
    assert context_below(root_name) == plain
