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
