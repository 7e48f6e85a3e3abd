"""The analyses of a method's own file: type hints, decorators, docstrings, imports and
parameter shapes, as get_context reports them."""

import ast
import json
import re

import pytest
import vyr_utils

SHARED_NAME = """\
class Cart:
    @cached
    def total(self, items: list) -> float:
        \"\"\"Method of Cart.\"\"\"

@traced("module")
def total(amount: "Decimal") -> int:
    \"\"\"Module-level function.\"\"\"
"""

TWO_CLASSES = """\
class First:
    @first
    def run(self, a: int):
        pass

class Second:
    @second
    def run(self, b: str):
        pass
"""

TYPE_HINTS = [
    ("module-level function wins over a method met earlier", SHARED_NAME, "total",
     {"amount": "'Decimal'", "_return": "int"}),
    ("equally deep: the first class in the file", TWO_CLASSES, "run", {"a": "int"}),
    (
        "only ordinary parameters and the result",
        "def f(p: int, /, q: str, *args: int, k: bytes, **kw: dict) -> None:\n    pass\n",
        "f",
        {"q": "str", "_return": "None"},
    ),
    ("no annotation at all gives null", "def f(a, b=1):\n    pass\n", "f", None),
    ("annotated self counts", "class C:\n    def f(self: 'C'):\n        pass\n", "f", {"self": "'C'"}),
    ("return annotation replaces a parameter _return",
     "def f(_return: int, x: str) -> bool:\n    pass\n", "f", {"_return": "bool", "x": "str"}),
    ("async def, text as unparse writes it",
     "async def f(a: Dict[str,int]  =  None) -> 'X' :\n    pass\n", "f",
     {"a": "Dict[str, int]", "_return": "'X'"}),
    ("nested function found when nothing shallower",
     "def outer():\n    def inner(x: int):\n        pass\n", "inner", {"x": "int"}),
    ("name compared exactly", "def Run(a: int):\n    pass\n", "run", None),
]


@pytest.mark.parametrize("case, source, method, expected", TYPE_HINTS, ids=[c[0] for c in TYPE_HINTS])
def test_type_hints(analysis, case, source, method, expected):
    # The class name plays no part in finding the method.
    assert analysis("type_hints", source, method, "Cart") == expected


DECORATORS = [
    ("module-level function wins", SHARED_NAME, "total", ["@traced('module')"]),
    ("equally deep: the first class in the file", TWO_CLASSES, "run", ["@first"]),
    (
        "topmost first, as unparse writes them",
        """\
        class Api:
            @property
            @app.route( "/items" , methods = ["GET"])
            @functools.lru_cache(maxsize=None)
            async def items(self):
                pass
        """,
        "items",
        ["@property", "@app.route('/items', methods=['GET'])", "@functools.lru_cache(maxsize=None)"],
    ),
    ("no decorators", "def f():\n    pass\n", "f", []),
    ("method not found", "def f():\n    pass\n", "g", []),
]


@pytest.mark.parametrize("case, source, method, expected", DECORATORS, ids=[c[0] for c in DECORATORS])
def test_decorators(analysis, case, source, method, expected):
    # The class name plays no part in finding the method.
    assert analysis("decorators", source, method, "Cart") == expected


NESTED_SAME_NAME = '''\
"""Shop module."""

class Outer:
    class Cart:
        """Nested cart."""
        def total(self):
            """Nested total."""

class Cart:
    """Top cart."""
    def total(self):
        """Top total."""
'''

DOCSTRINGS = [
    ("no class: the method, met later than the function", SHARED_NAME, "total", None,
     {"method": "Method of Cart.", "class": None, "module": None}),
    ("empty class name counts as none", SHARED_NAME, "total", "",
     {"method": "Method of Cart.", "class": None, "module": None}),
    ("two classes of the name: the deeper one is met later, whatever the file order",
     NESTED_SAME_NAME, "total", "Cart",
     {"method": "Nested total.", "class": "Nested cart.", "module": "Shop module."}),
    (
        "a later class without the method keeps the method of the earlier one",
        '''\
        class Cart:
            def total(self):
                """First."""

        class Cart:
            pass
        ''',
        "total",
        "Cart",
        {"method": "First.", "class": None, "module": None},
    ),
    (
        "only the class's direct methods count",
        '''\
        class Cart:
            """Cart."""
            def helper(self):
                def total():
                    """Nested function."""
            class Inner:
                def total(self):
                    """Nested class."""
        ''',
        "total",
        "Cart",
        {"method": None, "class": "Cart.", "module": None},
    ),
    ("no class of that name", NESTED_SAME_NAME, "total", "Basket",
     {"method": None, "class": None, "module": "Shop module."}),
    (
        "an assignment first is no docstring; indentation is cleaned",
        '''\
        class Cart:
            """Cart.

            Holds items.
            """
            def total(self):
                x = "not a docstring"
        ''',
        "total",
        "Cart",
        {"method": None, "class": "Cart.\n\nHolds items.", "module": None},
    ),
    ("async method", 'class C:\n    async def f(self):\n        "Async."\n', "f", "C",
     {"method": "Async.", "class": None, "module": None}),
]


@pytest.mark.parametrize(
    "case, source, method, class_name, expected", DOCSTRINGS, ids=[c[0] for c in DOCSTRINGS]
)
def test_docstrings(analysis, case, source, method, class_name, expected):
    assert analysis("docstrings", source, method, class_name) == expected


IMPORTS = [
    (
        "from-imports first, then plain ones, each in file order; indented ones ignored",
        """\
        import os
        from typing import List
        def f():
            import json
            from re import compile
        if True:
            import sys
        import os
        from collections import abc
        """,
        ["typing", "collections", "os", "os"],
    ),
    (
        "the text runs up to white space",
        """\
        import os.path as osp
        import a, b
        from . import sibling
        from ..pkg.mod import thing
        from\tspaced  import  x
        """,
        [".", "..pkg.mod", "spaced", "os.path", "a,"],
    ),
    (
        "longer words are no imports; lines inside strings are",
        '''\
        importlib = 1
        from_value = 2
        text = """
        import hidden
        """
        ''',
        ["hidden"],
    ),
    ("syntax errors do not matter", "from broken import (\nimport x y z\n", ["broken", "x"]),
]


@pytest.mark.parametrize("case, source, expected", IMPORTS, ids=[c[0] for c in IMPORTS])
def test_imports(analysis, case, source, expected):
    assert analysis("imports_used", source, "anything") == expected


PARAM_SHAPES = [
    (
        "bracket keys before get keys; a key read both ways keeps the bracket place",
        """\
        def f(data):
            mode = data.get("mode")
            size = data['size']
            again = data["mode"]
        """,
        {"data": ["size", "mode"]},
    ),
    (
        "chained and indexed reads give the first string key only",
        """\
        value = config["db"]["host"]
        first = rows[0]["name"]
        """,
        {"config": ["db"]},
    ),
    (
        "the word before the bracket or .get( is the variable",
        """\
        mode = self.settings["mode"]
        home = os.environ.get('HOME', "/")
        """,
        {"settings": ["mode"], "environ": ["HOME"]},
    ),
    (
        "keys outside word characters, empty keys and computed keys are skipped",
        """\
        d["a-b"], d["a.b"], d["a b"], d[""], d[key], d[f"x"]
        """,
        {},
    ),
    (
        "mixed quotes, comments and strings, Unicode words",
        """\
        # payload["comment"]
        text = "request.get('inside')"
        grüße['wert"]
        """,
        {"payload": ["comment"], "request": ["inside"], "grüße": ["wert"]},
    ),
]


@pytest.mark.parametrize("case, source, expected", PARAM_SHAPES, ids=[c[0] for c in PARAM_SHAPES])
def test_param_shapes(analysis, case, source, expected):
    assert analysis("param_shapes", source, "f") == expected


TREE_DEFAULTS = {
    "type_hints": None,
    "decorators": [],
    "docstrings": {"method": None, "class": None, "module": None},
    "variable_flow": {},
    "exception_handling": {},
}
TEXT_DEFAULTS = {"imports_used": [], "param_shapes": {}}
PRINTED_KIND = {
    "type_hints": "type hints",
    "decorators": "decorators",
    "docstrings": "docstrings",
    "variable_flow": "variable flow",
    "exception_handling": "exception handling",
}


def unusable_file(tmp_path, case):
    if case == "missing file":
        return tmp_path / "missing.py"
    if case == "directory":
        return tmp_path
    path = tmp_path / "module.py"
    if case == "undecodable bytes":
        path.write_bytes(b"import caf\xe9\ndef f(x: int):\n    y = x\n")
    else:
        path.write_text("def f(x: int:\n    y = x\n")
    return path


@pytest.mark.parametrize("case", ["missing file", "directory", "undecodable bytes", "syntax error"])
def test_unusable_files_give_the_defaults_silently(tmp_path, monkeypatch, capfd, case):
    monkeypatch.chdir(tmp_path)
    path = unusable_file(tmp_path, case)
    context = json.loads(vyr_utils.get_context(str(path), "f", "C"))
    assert {key: context[key] for key in TREE_DEFAULTS} == TREE_DEFAULTS
    assert {key: context[key] for key in TEXT_DEFAULTS} == TEXT_DEFAULTS
    assert capfd.readouterr() == ("", "")


def parser_error_for_nul():
    """What this interpreter's parser raises for a NUL character (ValueError up to 3.11)."""
    try:
        ast.parse("x = 1\0")
    except SyntaxError:
        return None
    except ValueError as error:
        return str(error)
    return None


def test_nul_byte_goes_through_each_parsing_script_handler(tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    path = tmp_path / "module.py"
    path.write_text('import os\ndef f(x: int):\n    y = x["key"]\0\n')
    context = json.loads(vyr_utils.get_context(str(path), "f"))
    assert {key: context[key] for key in TREE_DEFAULTS} == TREE_DEFAULTS
    # The text scans never parse, so the NUL changes nothing for them.
    assert context["imports_used"] == ["os"]
    assert context["param_shapes"] == {"x": ["key"]}
    message = parser_error_for_nul()
    printed = set(capsys.readouterr().out.splitlines())
    for kind in PRINTED_KIND.values():
        line = f"Error in embedded {kind} analyzer: {message}"
        assert (line in printed) == (message is not None)


def test_an_exception_in_each_analysis_prints_its_line_and_gives_its_default(tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    path = tmp_path / "module.py"
    path.write_text('import os\ndef f(x: int):\n    y = x["key"]\n')

    def exploding(*args, **kwargs):
        raise RuntimeError("analysis exploded")

    # The tree scripts fail in the parser, the text scans in the regular expression search.
    with monkeypatch.context() as patch:
        patch.setattr(ast, "parse", exploding)
        patch.setattr(re, "findall", exploding)
        context = json.loads(vyr_utils.get_context(str(path), "f"))
    defaults = {**TREE_DEFAULTS, **TEXT_DEFAULTS}
    assert {key: context[key] for key in defaults} == defaults
    kinds = {**PRINTED_KIND, "imports_used": "imports", "param_shapes": "param shapes"}
    printed = set(capsys.readouterr().out.splitlines())
    assert {f"Error in embedded {kind} analyzer: analysis exploded" for kind in kinds.values()} <= printed


def test_without_ast_unparse_each_script_falls_back(run_python, write_file):
    path = write_file(
        "module.py",
        """\
        @route("/x")
        def f(p: int) -> str:
            q = p.strip()
            try:
                log.info(q)
            except ValueError as error:
                logger.warning(error)
                raise KeyError(q) from error
            except OSError:
                raise
            if q:
                raise ValueError(q)
        """,
    )
    result = run_python(
        f"""
        import ast, json
        del ast.unparse
        import vyr_utils
        print(vyr_utils.get_context({str(path)!r}, "f"))
        """
    )
    assert result.returncode == 0, result.stderr
    context = json.loads(result.stdout)
    assert list(context["type_hints"]) == ["_return", "p"]
    # The interpreter's default text for a node object ("<ast.Name object at 0x...>";
    # "_ast" on 3.8).
    assert re.fullmatch(r"<_?ast\.Name object at 0x[0-9a-f]+>", context["type_hints"]["p"])
    assert re.fullmatch(r"@<_?ast\.Call object at 0x[0-9a-f]+>", context["decorators"][0])
    assert len(context["decorators"]) == 1
    assert context["variable_flow"] == {"p": [{"line": 3, "becomes": "q", "via": "unknown"}]}
    assert context["exception_handling"] == {
        "try_blocks": [
            {
                "line": 4,
                "exceptions_caught": ["Exception", "Exception"],
                "has_finally": False,
                "reraises": True,
                "handled_actions": ["raise", "reraise"],
            }
        ],
        "raised_exceptions": [],
    }
