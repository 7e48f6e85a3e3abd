"""Running an embedded analysis script: its module, its own error handling, and the way its
result comes back."""

import ast
import json
import sys
import threading
import types

import pytest
import vyr_utils

EMPTY = '{"classes":[],"functions":[]}'


@pytest.fixture
def source(write_file):
    return str(write_file("module.py", "def target():\n    pass\n"))


def nested_lists(depth):
    value = []
    for _ in range(depth - 1):
        value = [value]
    return value


def outline_while(monkeypatch, module, name, replacement, path):
    """get_file_outline with one attribute replaced for the call only (pytest itself uses
    ast while it reports): gives (text, None) or (None, exception)."""
    with monkeypatch.context() as patch:
        patch.setattr(module, name, replacement)
        try:
            return vyr_utils.get_file_outline(path), None
        except BaseException as error:  # noqa: BLE001 - handed to the test
            return None, error


def tree_of(node):
    return lambda *args, **kwargs: ast.Module(body=[node], type_ignores=[])


def fake_function_node(**fields):
    node = ast.FunctionDef(name="f", args=ast.arguments(), body=[], decorator_list=[])
    node.lineno = 1
    for name, value in fields.items():
        setattr(node, name, value)
    return node


def test_analysis_exception_prints_its_line_and_gives_the_default(source, monkeypatch, capsys):
    def broken_parse(*args, **kwargs):
        raise RuntimeError("parser exploded")

    assert outline_while(monkeypatch, ast, "parse", broken_parse, source) == (EMPTY, None)
    assert capsys.readouterr().out == "Error in embedded file outline analyzer: parser exploded\n"


def test_keyboard_interrupt_in_the_script_fails_the_run(source, monkeypatch):
    def interrupted(*args, **kwargs):
        raise KeyboardInterrupt("stop now")

    _, error = outline_while(monkeypatch, ast, "parse", interrupted, source)
    assert type(error) is RuntimeError
    assert error.args == ("Failed to analyze file: Failed to run analysis: KeyboardInterrupt: stop now",)


def test_bare_keyboard_interrupt_shows_an_empty_message(source, monkeypatch):
    def interrupted(*args, **kwargs):
        raise KeyboardInterrupt

    _, error = outline_while(monkeypatch, ast, "parse", interrupted, source)
    assert str(error) == "Failed to analyze file: Failed to run analysis: KeyboardInterrupt: "


@pytest.mark.parametrize(
    "node, message",
    [
        # {"functions": [{"name": <125 lists>}]} nests 128 levels
        (fake_function_node(name=nested_lists(125)), "recursion limit exceeded at line 1 column 164"),
        (fake_function_node(lineno=float("nan")), "expected value at line 1 column 53"),
        (fake_function_node(lineno=float("inf")), "expected value at line 1 column 53"),
    ],
    ids=["nesting 128", "NaN", "infinity"],
)
def test_results_the_json_reader_rejects(source, monkeypatch, node, message):
    _, error = outline_while(monkeypatch, ast, "parse", tree_of(node), source)
    assert type(error) is RuntimeError
    assert str(error) == "Failed to analyze file: " + message


def test_127_levels_are_accepted(source, monkeypatch):
    node = fake_function_node(name=nested_lists(124))
    text, error = outline_while(monkeypatch, ast, "parse", tree_of(node), source)
    assert error is None
    outline = json.loads(text)
    assert outline["functions"][0]["name"] == nested_lists(124)


@pytest.mark.parametrize(
    "json_module, message",
    [
        (types.ModuleType("json"), "AttributeError: module 'json' has no attribute 'dumps'"),
        (None, "ModuleNotFoundError: import of json halted; None in sys.modules"),
        (types.SimpleNamespace(dumps=lambda value: b"{}"), "TypeError: 'bytes' object cannot be cast as 'str'"),
    ],
    ids=["no dumps", "unimportable", "dumps gives bytes"],
)
def test_json_failures_are_shown_without_a_prefix(source, monkeypatch, json_module, message):
    monkeypatch.setitem(sys.modules, "json", json_module)
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.get_file_outline(source)
    assert str(raised.value) == "Failed to analyze file: " + message


def test_dumps_comes_from_sys_modules_and_its_text_is_read_strictly(source, monkeypatch):
    monkeypatch.setitem(sys.modules, "json", types.SimpleNamespace(dumps=lambda value: '{"a": 1} x'))
    with pytest.raises(RuntimeError, match=r"^Failed to analyze file: trailing characters at line 1 column 10$"):
        vyr_utils.get_file_outline(source)


def test_script_module_stays_in_sys_modules_and_is_reused(source):
    vyr_utils.get_file_outline(source)
    module = sys.modules["embedded_file_outline"]
    assert module.__file__ == "embedded_file_outline.py"
    assert callable(module.run_analysis)
    vyr_utils.get_file_outline(source)
    assert sys.modules["embedded_file_outline"] is module


def test_failed_execution_removes_the_script_module(source, monkeypatch):
    vyr_utils.get_file_outline(source)
    monkeypatch.setitem(sys.modules, "ast", None)
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.get_file_outline(source)
    assert str(raised.value) == (
        "Failed to analyze file: Failed to load embedded analyzer: "
        "ModuleNotFoundError: import of ast halted; None in sys.modules"
    )
    assert "embedded_file_outline" not in sys.modules


def test_exception_whose_str_fails(source, monkeypatch):
    class Unprintable(BaseException):
        def __str__(self):
            raise ValueError("no text")

    def raising(*args, **kwargs):
        raise Unprintable()

    _, error = outline_while(monkeypatch, ast, "parse", raising, source)
    assert str(error) == (
        "Failed to analyze file: Failed to run analysis: "
        "test_exception_whose_str_fails.<locals>.Unprintable: <exception str() failed>"
    )


def test_runs_on_threads_that_already_hold_the_gil(source):
    # get_file_outline runs the script on the calling thread; from several Python threads at
    # once, none may block on the interpreter lock it already holds.
    results = []

    def outline():
        for _ in range(20):
            results.append(vyr_utils.get_file_outline(source))

    threads = [threading.Thread(target=outline) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=60)
    assert not any(thread.is_alive() for thread in threads)
    assert results == ['{"classes":[],"functions":[{"line":1,"name":"target"}]}'] * 80


MISMATCH = "AST constructor recursion depth mismatch (before=12, after=9)"


def parse_failing(error, times):
    """ast.parse that raises `error` on its first `times` calls; counts every call."""
    real_parse = ast.parse
    calls = []

    def parse(*args, **kwargs):
        calls.append(args)
        if len(calls) <= times:
            raise error
        return real_parse(*args, **kwargs)

    return parse, calls


@pytest.mark.parametrize(
    "error, times, parses, printed",
    [
        # The fault of Python 3.11's parser under threads: parsing again succeeds.
        (SystemError(MISMATCH), 1, 2, ""),
        (SystemError(MISMATCH), 2, 3, ""),
        # Three attempts at most; then the handler has it, as before.
        (SystemError(MISMATCH), 3, 3, f"Error in embedded file outline analyzer: {MISMATCH}\n"),
        (SystemError("some other fault"), 1, 1, "Error in embedded file outline analyzer: some other fault\n"),
        (RuntimeError(MISMATCH), 1, 1, f"Error in embedded file outline analyzer: {MISMATCH}\n"),
    ],
    ids=["mismatch once", "mismatch twice", "mismatch three times", "other SystemError", "other class"],
)
def test_only_the_depth_mismatch_is_parsed_again(source, monkeypatch, capsys, error, times, parses, printed):
    parse, calls = parse_failing(error, times)
    text, failure = outline_while(monkeypatch, ast, "parse", parse, source)
    assert failure is None
    assert len(calls) == parses
    full = '{"classes":[],"functions":[{"line":1,"name":"target"}]}'
    assert text == (EMPTY if printed else full)
    assert capsys.readouterr().out == printed


# Every tree analysis finds something in it, so that a default stands out.
RICH_SOURCE = '''\
"""Module."""


class Item:
    """An item."""
    name: str


def helper(value):
    return value


class C:
    """A class."""

    @staticmethod
    def f(x: Item, y: int) -> str:
        """The method."""
        z = helper(x)
        cost = shipping(y)
        try:
            return str(z)
        except ValueError as error:
            raise KeyError(y) from error
'''


def test_each_parsing_analysis_gets_over_one_depth_mismatch(run_python, write_file):
    path = write_file("project/shop.py", RICH_SOURCE)
    write_file("project/util.py", "def shipping(weight):\n    return weight\n")
    result = run_python(
        f"""
        import ast, json, sys
        import vyr_utils

        expected = vyr_utils.get_context("shop.py", "f", "C")
        real_parse = ast.parse
        failed = []

        def parse(source):
            # Each parse step of each script fails once, as Python 3.11's can beside another
            # thread: the step is the script, the method that asked and the file.
            step = [sys._getframe(1).f_globals["__name__"], sys._getframe(2).f_code.co_name,
                    "shop" if "Module." in source else "util"]
            if step not in failed:
                failed.append(step)
                raise SystemError({MISMATCH!r})
            return real_parse(source)

        ast.parse = parse
        context = vyr_utils.get_context("shop.py", "f", "C")
        print(json.dumps([json.loads(expected), context == expected, sorted(failed)]))
        """,
        cwd=path.parent,
    )
    assert result.returncode == 0, result.stderr
    [line] = result.stdout.splitlines()  # no analysis printed an error line
    expected, same, failed = json.loads(line)
    assert same
    assert failed == sorted(
        [["embedded_" + name, "analyze", "shop"] for name in [
            "called_functions", "decorators", "docstrings", "exception_handling", "file_outline",
            "type_hints", "type_references", "variable_flow",
        ]] + [
            ["embedded_called_functions", "_find_function_info", "shop"],
            ["embedded_called_functions", "_find_function_info", "util"],
            ["embedded_type_references", "_find_type_definition", "shop"],
        ]
    )
    assert expected["type_hints"] == {"x": "Item", "y": "int", "_return": "str"}
    assert expected["decorators"] == ["@staticmethod"]
    assert expected["docstrings"] == {"method": "The method.", "class": "A class.", "module": "Module."}
    assert expected["exception_handling"]["raised_exceptions"][0]["exception"] == "KeyError"
    assert expected["variable_flow"] == {"x": [{"line": 19, "becomes": "z", "via": "helper(x)"}],
                                         "y": [{"line": 20, "becomes": "cost", "via": "shipping(y)"}]}
    found = sorted((entry["name"], entry["file"]) for entry in expected["called_functions"])
    assert found == [("helper", "shop.py"), ("shipping", str(path.parent / "util.py"))]
    assert expected["type_references"]["Item"]["fields"] == ["name: str"]
    assert [entry["name"] for entry in expected["file_outline"]["classes"]] == ["Item", "C"]
