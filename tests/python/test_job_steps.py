"""The job steps that stand alone: the source file read whole as UTF-8, its syntax tree
through ast, ast2json and json, and the interpreter version."""

import ast
import errno
import json
import os
import sys
import types
from pathlib import Path

import pytest
import vyr_binding_probe

SUPPORT_DIR = Path(__file__).resolve().parents[1] / "support"


@pytest.fixture
def with_ast2json(monkeypatch):
    """The ast2json stand-in importable, as the host's own package would be."""
    monkeypatch.syspath_prepend(str(SUPPORT_DIR))
    monkeypatch.delitem(sys.modules, "ast2json", raising=False)
    import ast2json

    return ast2json


@pytest.fixture
def without_ast2json(monkeypatch):
    monkeypatch.setattr(sys, "path", [p for p in sys.path if Path(p).resolve() != SUPPORT_DIR])
    monkeypatch.delitem(sys.modules, "ast2json", raising=False)


# ---- source file ----


NOT_UTF8 = "stream did not contain valid UTF-8"


def os_error_text(code):
    return f"{os.strerror(code)} (os error {code})"


@pytest.mark.parametrize(
    "name, make, cause",
    [
        ("missing", lambda path: None, os_error_text(errno.ENOENT)),
        ("directory", lambda path: path.mkdir(), os_error_text(errno.EISDIR)),
        ("latin1", lambda path: path.write_bytes(b"name = 'caf\xe9'\n"), NOT_UTF8),
        ("surrogate", lambda path: path.write_bytes(b"x = '\xed\xa0\x80'\n"), NOT_UTF8),
        # Without the check the path would end at the NUL and name the existing file.
        ("file\0.py", lambda path: path.with_name("file").write_text("x = 1\n"),
         "file name contained an unexpected NUL byte"),
    ],
)
def test_unreadable_source_raises_oserror(tmp_path, name, make, cause):
    path = tmp_path / name
    make(path)
    with pytest.raises(OSError) as raised:
        vyr_binding_probe.read_source_file(str(tmp_path) + "/" + name)
    assert type(raised.value) is OSError
    assert raised.value.args == (f"Failed to read file: {cause}",)


def test_missing_file_names_error_code_two(tmp_path):
    expected = r"^Failed to read file: No such file or directory \(os error 2\)$"
    with pytest.raises(OSError, match=expected):
        vyr_binding_probe.read_source_file(str(tmp_path / "nope.py"))


@pytest.mark.parametrize("content", ["", "def f():\n\treturn 'héllo'\r\n", "x = 1" * 30000])
def test_source_comes_back_whole(tmp_path, content):
    path = tmp_path / "source.py"
    path.write_bytes(content.encode())
    assert vyr_binding_probe.read_source_file(str(path)) == content


# ---- syntax tree ----


def depth(value):
    """Nesting of arrays and objects, as the JSON reader counts it."""
    if isinstance(value, dict):
        return 1 + max((depth(v) for v in value.values()), default=0)
    if isinstance(value, list):
        return 1 + max((depth(v) for v in value), default=0)
    return 0


def test_tree_is_what_json_dumps_gives_with_sorted_keys(with_ast2json):
    source = (
        "class Cart:\n"
        "    def total(self, items: list) -> float:\n"
        "        return sum(i.price for i in items) * 1.5  # 'naïve'\n"
    )
    dumped = json.dumps(with_ast2json.ast2json(ast.parse(source)))
    expected = json.dumps(
        json.loads(dumped), sort_keys=True, separators=(",", ":"), ensure_ascii=False
    )
    text = vyr_binding_probe.parse_source_ast(source)
    assert text == expected
    tree = json.loads(text)
    assert tree["_type"] == "Module"
    assert tree["body"][0]["name"] == "Cart"


def test_syntax_error_passes_through(with_ast2json):
    with pytest.raises(SyntaxError) as raised:
        vyr_binding_probe.parse_source_ast("def broken(:\n")
    assert raised.value.lineno == 1


def test_missing_ast2json_is_the_import_error_before_parsing(without_ast2json):
    # The import comes first: a syntax error in the source is never reached.
    with pytest.raises(ModuleNotFoundError) as raised:
        vyr_binding_probe.parse_source_ast("def broken(:\n")
    assert raised.value.name == "ast2json"


def test_exception_of_ast2json_passes_through(with_ast2json, monkeypatch):
    failure = RuntimeError("stand-in broke")

    def broken(tree):
        raise failure

    monkeypatch.setattr(with_ast2json, "ast2json", broken)
    with pytest.raises(RuntimeError) as raised:
        vyr_binding_probe.parse_source_ast("x = 1\n")
    assert raised.value is failure


def test_exception_of_json_dumps_passes_through(with_ast2json, monkeypatch):
    monkeypatch.setattr(with_ast2json, "ast2json", lambda tree: {"node": object()})
    with pytest.raises(TypeError, match="not JSON serializable"):
        vyr_binding_probe.parse_source_ast("x = 1\n")


def test_text_the_reader_refuses_is_a_json_parse_error(with_ast2json):
    # 1e400 is infinity, which json.dumps writes as Infinity: not JSON.
    with pytest.raises(ValueError) as raised:
        vyr_binding_probe.parse_source_ast("x = 1e400\n")
    assert type(raised.value) is ValueError
    assert raised.value.args[0].startswith("JSON parse error: expected value at line 1 column ")


def nested_source(with_ast2json, levels):
    """A source whose tree, as JSON, nests exactly `levels` arrays and objects."""
    for count in range(1, 200):
        source = "x = " + "-" * count + "1\n"
        found = depth(with_ast2json.ast2json(ast.parse(source)))
        if found == levels:
            return source
    raise AssertionError(f"no source nests {levels} levels")


def test_tree_of_127_levels_is_read(with_ast2json):
    text = vyr_binding_probe.parse_source_ast(nested_source(with_ast2json, 127))
    assert depth(json.loads(text)) == 127


def test_tree_of_128_levels_exceeds_the_recursion_limit(with_ast2json):
    with pytest.raises(ValueError) as raised:
        vyr_binding_probe.parse_source_ast(nested_source(with_ast2json, 128))
    assert type(raised.value) is ValueError
    message = raised.value.args[0]
    assert message.startswith("JSON parse error: recursion limit exceeded at line 1 column ")


# ---- interpreter version ----


def test_version_is_major_dot_minor():
    expected = f"{sys.version_info.major}.{sys.version_info.minor}"
    assert vyr_binding_probe.host_python_version() == expected


@pytest.mark.parametrize(
    "version_info, exception, text",
    [
        (types.SimpleNamespace(major=3), AttributeError, "minor"),
        (types.SimpleNamespace(major="3", minor=11), TypeError,
         "'str' object cannot be interpreted as an integer"),
        (types.SimpleNamespace(major=3, minor=11.0), TypeError,
         "'float' object cannot be interpreted as an integer"),
        (types.SimpleNamespace(major=3, minor=2**31), OverflowError,
         "out of range integral type conversion attempted"),
    ],
)
def test_version_lookup_errors_pass_through(monkeypatch, version_info, exception, text):
    monkeypatch.setattr(sys, "version_info", version_info)
    with pytest.raises(exception, match=text):
        vyr_binding_probe.host_python_version()
