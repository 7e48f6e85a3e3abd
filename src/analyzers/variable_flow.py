
"""How a method's parameters flow into other names: for each parameter, and each name
derived from one, the simple assignments that carry its value on."""

import ast
import os
import stat
import sys
from typing import Dict, List, Optional, Set, Tuple


class StandaloneVariableFlowAnalyzer:
    def __init__(self, project_root_str: str):
        pass

    def analyze(
        self, file_path: str, method_name: str, class_name: Optional[str] = None
    ) -> Dict[str, List[dict]]:
        source = self._read_file(file_path)
        if not source:
            return {}
        tree = self._parse_ast(source)
        if tree is None:
            return {}
        method = self._find_method(tree, method_name)
        if method is None:
            return {}
        parameters = [arg.arg for arg in method.args.args if arg.arg not in ("self", "cls")]
        flows = {name: [] for name in parameters}
        known_vars = set(parameters)
        # Breadth-first: nested blocks are met after the level that encloses them, and a
        # name only counts as derived from the moment its assignment has been met.
        for node in ast.walk(method):
            if isinstance(node, ast.Assign):
                for target in node.targets:
                    if isinstance(target, ast.Name):
                        self._follow(node, target.id, flows, known_vars, True)
            elif isinstance(node, ast.AnnAssign):
                if isinstance(node.target, ast.Name) and node.value is not None:
                    self._follow(node, node.target.id, flows, known_vars, False)
        return {name: steps for name, steps in flows.items() if steps}

    def _follow(
        self,
        node: ast.AST,
        target: str,
        flows: Dict[str, List[dict]],
        known_vars: Set[str],
        tracks_target: bool,
    ) -> None:
        found = self._extract_assignment_source(node.value, known_vars)
        if found is None:
            return
        source, text = found
        if source in flows:
            flows[source].append({"line": node.lineno, "becomes": target, "via": text})
        known_vars.add(target)
        if tracks_target and target not in flows:
            flows[target] = []

    def _extract_assignment_source(
        self, value_node: ast.AST, known_vars: Set[str]
    ) -> Optional[Tuple[str, str]]:
        # ast.unparse only exists from Python 3.9 on.
        try:
            text = ast.unparse(value_node)
        except Exception:
            text = "unknown"
        if isinstance(value_node, ast.Call):
            called = value_node.func
            if (
                isinstance(called, ast.Attribute)
                and isinstance(called.value, ast.Name)
                and called.value.id in known_vars
            ):
                return called.value.id, text
            for argument in value_node.args:
                if isinstance(argument, ast.Name) and argument.id in known_vars:
                    return argument.id, text
            return None
        if isinstance(value_node, (ast.Subscript, ast.Attribute)):
            inner = value_node.value
            if isinstance(inner, ast.Name) and inner.id in known_vars:
                return inner.id, text
            return None
        if isinstance(value_node, ast.Name) and value_node.id in known_vars:
            return value_node.id, text
        return None

    def _find_method(self, tree: ast.AST, method_name: str) -> Optional[ast.AST]:
        for node in ast.walk(tree):
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and node.name == method_name:
                return node
        return None

    def _read_file(self, path: str) -> str:
        # Only a regular file is read: opening a FIFO would wait for a writer, and a device
        # such as /dev/zero never ends. Anything else reads as empty, as a missing file does.
        try:
            descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        except Exception:
            return ""
        try:
            if not stat.S_ISREG(os.fstat(descriptor).st_mode):
                return ""
            with open(descriptor, closefd=False) as source_file:
                return source_file.read()
        except Exception:
            return ""
        finally:
            os.close(descriptor)

    def _parse_ast(self, source: str) -> Optional[ast.Module]:
        # Python 3.11 counts the depth of the trees it builds per interpreter, not per thread
        # (CPython gh-106905): a parse beside another thread's can fail with this SystemError,
        # and parsing again succeeds.
        for attempt in range(3):
            try:
                return ast.parse(source)
            except SyntaxError:
                return None
            except SystemError as error:
                mismatch = str(error).startswith("AST constructor recursion depth mismatch")
                if not mismatch or attempt == 2:
                    raise


def run_analysis(root, file_path, method_name, class_name):
    try:
        analyzer = StandaloneVariableFlowAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded variable flow analyzer: {e}\n")
        return {}
