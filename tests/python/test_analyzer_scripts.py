"""The analyzer scripts as files: each stands alone, defines one class and run_analysis, and
is written in syntax that Python 3.8 accepts."""

import ast
from pathlib import Path

import pytest

SCRIPTS = sorted((Path(__file__).resolve().parents[2] / "src" / "analyzers").glob("*.py"))
STANDARD_IMPORTS = {"ast", "os", "re", "stat", "subprocess", "sys", "pathlib", "typing"}


@pytest.mark.parametrize("script", SCRIPTS, ids=[script.name for script in SCRIPTS])
def test_script_keeps_to_the_shape_every_script_shares(script):
    source = script.read_text()
    assert source.startswith("\n") and source.endswith("\n")
    tree = ast.parse(source, feature_version=(3, 8))
    statements = [
        node
        for node in tree.body
        if not (isinstance(node, ast.Expr) and isinstance(node.value, ast.Constant) and node is tree.body[0])
    ]
    imported = set()
    for node in statements:
        if isinstance(node, ast.Import):
            imported.update(alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom):
            imported.add(node.module)
    assert imported <= STANDARD_IMPORTS
    definitions = [node for node in statements if not isinstance(node, (ast.Import, ast.ImportFrom))]
    assert [type(node).__name__ for node in definitions] == ["ClassDef", "FunctionDef"]
    assert definitions[0].name.startswith("Standalone") and definitions[0].name.endswith("Analyzer")
    assert definitions[1].name == "run_analysis"
    assert [arg.arg for arg in definitions[1].args.args] == ["root", "file_path", "method_name", "class_name"]


def without_annotations(function):
    function.returns = None
    for argument in function.args.args:
        argument.annotation = None
    return ast.dump(function)


@pytest.mark.parametrize("name", ["_read_file", "_parse_ast"])
def test_helpers_are_written_alike_in_every_script(name):
    """Each script carries its own copy of the file reader and the parser; the copies differ
    at most in their annotations."""
    versions = {}
    for script in SCRIPTS:
        [class_node] = [node for node in ast.parse(script.read_text()).body if isinstance(node, ast.ClassDef)]
        for node in class_node.body:
            if isinstance(node, ast.FunctionDef) and node.name == name:
                versions[script.stem] = without_annotations(node)
    assert len(versions) >= 8
    assert len(set(versions.values())) == 1, sorted(versions)
