"""The grep analysis scripts as files: each stands alone, so the members they share are
written in each of them; these must not drift apart."""

import ast
from pathlib import Path

import pytest
from grep_support import GREP_KEYS

SOURCES = Path(__file__).resolve().parents[2] / "src" / "analyzers"

SHARED_MEMBERS = [
    "EXCLUDE_DIRS",
    "__init__",
    "_grep_exclude_args",
    "_grep_start",
    "_parse_grep_output",
    "_read_file",
    "_parse_ast",
    "_expression_text",
]


def script_class(key):
    tree = ast.parse((SOURCES / f"{key}.py").read_text())
    [class_node] = [node for node in tree.body if isinstance(node, ast.ClassDef)]
    return class_node


def member(class_node, name):
    for node in class_node.body:
        if isinstance(node, ast.FunctionDef) and node.name == name:
            return ast.dump(node)
        if isinstance(node, ast.Assign) and [target.id for target in node.targets] == [name]:
            return ast.dump(node)
    return None


@pytest.mark.parametrize("name", SHARED_MEMBERS)
def test_shared_members_are_written_alike_in_every_script(name):
    versions = {key: member(script_class(key), name) for key in GREP_KEYS}
    present = {dump for dump in versions.values() if dump is not None}
    assert len(present) == 1, sorted(key for key, dump in versions.items() if dump is not None)


@pytest.mark.parametrize("key", GREP_KEYS)
def test_script_parses_as_python_3_8_and_starts_and_ends_with_a_line_break(key):
    source = (SOURCES / f"{key}.py").read_text()
    assert source.startswith("\n") and source.endswith("\n")
    tree = ast.parse(source, feature_version=(3, 8))
    top_level = [type(node).__name__ for node in tree.body if not isinstance(node, (ast.Import, ast.ImportFrom))]
    assert top_level == ["Expr", "ClassDef", "FunctionDef"]
