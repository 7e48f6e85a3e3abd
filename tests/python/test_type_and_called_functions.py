"""The analyses that read the method's syntax tree and then find definitions with grep: type
references and called functions."""

import ast

import pytest
from grep_support import add_files, grep_runs, project, run, scripts  # noqa: F401 - fixtures


def searched_names(runs):
    """The name in each run's pattern, such as User in class\\s+User\\s*[:\\(]."""
    return [run_args[-2].split("\\s+")[1].split("\\s*")[0] for run_args in runs]


TYPE_NAMES = [
    ("int", {"int"}),
    ("Optional[UserRepo]", {"Optional", "UserRepo"}),
    ("models.User", {"User"}),
    ("typing.Optional[Item]", {"Item"}),
    ("User | None", {"User"}),
    ("Dict[str, List[Item]]", {"Dict", "str", "List", "Item"}),
    ("Callable[[Request], Reply]", {"Callable", "Reply"}),
    ("'User'", set()),
    ("None", set()),
    ("make_type()", set()),
]


@pytest.mark.parametrize("annotation, names", TYPE_NAMES, ids=[case[0] for case in TYPE_NAMES])
def test_type_names_of_an_annotation(scripts, annotation, names):
    analyzer = scripts["type_references"].StandaloneTypeReferencesAnalyzer(".")
    assert analyzer._extract_type_names(ast.parse(annotation, mode="eval").body) == names


TYPED_PROJECT = {
    "service.py": """\
        from typing import List, Optional
        from pkg import models

        class Service:
            def handle(self, only: PosOnly, /, user_id: int, repo: Optional[UserRepo],
                       item: models.Item, owner: Owner | None, named: "Account",
                       *args: Star, flag: KwOnly, **rest: Rest) -> List[User]:
                pass
        """,
    "pkg/models.py": '''\
        @dataclass
        class User(Base, Generic[T], metaclass=Meta):
            """A user.

            Stored in the users table."""
            id: int
            name: str = "x"
            x = 5
            self.ignored: int = 0

            def method(self):
                pass

        class Item:
            price: Decimal
        ''',
    "broken.py": "class UserRepo:\n    def (\n",
    "notes.py": "# class Owner:\n",
}


def test_type_references_describe_the_classes_that_annotations_name(add_files, project, grep_runs, run, monkeypatch):
    add_files(TYPED_PROJECT)
    monkeypatch.chdir(project)
    references = run("type_references", ".", "service.py", "handle", "Ignored")
    assert sorted(searched_names(grep_runs())) == ["Item", "Owner", "User", "UserRepo"]
    assert references == {
        "User": {
            "file": "pkg/models.py",
            "line": 2,
            "fields": ["id: int", "name: str"],
            "bases": ["Base", "Generic[T]"],
            "docstring": "A user.\n\nStored in the users table.",
        },
        "Item": {"file": "pkg/models.py", "line": 14, "fields": ["price: Decimal"], "bases": [], "docstring": None},
    }


def test_type_references_look_up_at_most_five_names(add_files, project, grep_runs, run):
    names = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"]
    parameters = ", ".join(f"p{n}: {name}" for n, name in enumerate(names))
    add_files({"m.py": f"def handle({parameters}):\n    pass\n"})
    assert run("type_references", project, project / "m.py", "handle") == {}
    searched = searched_names(grep_runs())
    assert len(searched) == 5 and set(searched) < set(names)


CALLER = '''\
    import functools

    def retry(times):
        """Retries."""
        return functools.partial

    def total(a, b=1):
        return a + b

    class Other:
        def store2(self):
            pass

    class Worker:
        @retry(times=3)
        def run(self, data, k, limit=total(1)):
            self.load()
            len(data)
            data.get(k)
            store2()
            (lambda: fetch("url"))()

            def nested():
                return undefined_anywhere()

            self.run(data, k)
            return super().run(data, k)

        def load(self) -> None:
            """Loads."""
'''

UTIL = """\
    async def fetch(self, url: str, *, timeout: float = 5.0) -> bytes:
        pass
"""


def test_called_functions_are_found_in_the_file_first_then_with_grep(add_files, project, grep_runs, run, monkeypatch):
    add_files({"app.py": CALLER, "pkg/util.py": UTIL})
    monkeypatch.chdir(project)
    functions = run("called_functions", ".", "app.py", "run")
    assert sorted(searched_names_of_defs(grep_runs())) == ["fetch", "undefined_anywhere"]
    assert sorted(functions, key=lambda function: function["name"]) == [
        {
            "name": "fetch",
            "file": "pkg/util.py",
            "line": 1,
            "signature": "async def fetch(self, url: str) -> bytes",
            "docstring": None,
        },
        {"name": "load", "file": "app.py", "line": 29, "signature": "def load(self) -> None", "docstring": "Loads."},
        {"name": "retry", "file": "app.py", "line": 3, "signature": "def retry(times)", "docstring": "Retries."},
        {"name": "store2", "file": "app.py", "line": 11, "signature": "def store2(self)", "docstring": None},
        {"name": "total", "file": "app.py", "line": 7, "signature": "def total(a, b)", "docstring": None},
    ]


def searched_names_of_defs(runs):
    """The name in each run's pattern def\\s+NAME\\s*\\(."""
    return [run_args[-2][len("def\\s+") : -len("\\s*\\(")] for run_args in runs]


def test_called_functions_look_up_at_most_ten_names(add_files, project, grep_runs, run):
    calls = "\n".join(f"    unknown_{n}()" for n in range(12))
    add_files({"m.py": f"def handle():\n{calls}\n"})
    assert run("called_functions", project, project / "m.py", "handle") == []
    searched = searched_names_of_defs(grep_runs())
    assert len(searched) == 10 and len(set(searched)) == 10


@pytest.mark.parametrize("key, default", [("type_references", {}), ("called_functions", [])])
@pytest.mark.parametrize(
    "case, file_name, source",
    [
        ("missing file", "missing.py", None),
        ("a directory", "pkg", None),
        ("empty file", "empty.py", ""),
        ("syntax error", "broken.py", "def handle(x: Repo:\n    load()\n"),
        ("undecodable", "latin1.py", b"def handle(x: Repo):\n    load()  # caf\xe9\n"),
        ("no such method", "other.py", "def other(x: Repo):\n    load()\n"),
    ],
)
def test_no_method_to_read_gives_the_default_without_grep(add_files, project, grep_runs, run, capsys, key, default,
                                                          case, file_name, source):
    (project / "pkg").mkdir()
    if source is not None:
        add_files({file_name: source})
    assert run(key, project, project / file_name, "handle") == default
    assert grep_runs() == []
    assert capsys.readouterr().out == ""
