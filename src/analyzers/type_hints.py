
"""Annotations of a method's ordinary parameters and of its result, as text."""

import ast
import os
import stat
import sys
from typing import Dict, Optional


class StandaloneTypeHintsAnalyzer:
    def __init__(self, project_root_str: str):
        pass

    def analyze(
        self, file_path: str, method_name: str, class_name: Optional[str] = None
    ) -> Optional[Dict[str, str]]:
        tree = self._parse_ast(self._read_file(file_path))
        if tree is None:
            return None
        method = self._find_method(tree, method_name)
        if method is None:
            return None
        hints = {}
        for parameter in method.args.args:
            if parameter.annotation is not None:
                hints[parameter.arg] = self._text(parameter.annotation)
        # Written last, so it wins over a parameter that happens to be called _return.
        if method.returns is not None:
            hints["_return"] = self._text(method.returns)
        return hints or None

    def _find_method(self, tree: ast.AST, method_name: str) -> Optional[ast.AST]:
        for node in ast.walk(tree):
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and node.name == method_name:
                return node
        return None

    def _text(self, node: ast.AST) -> str:
        # ast.unparse only exists from Python 3.9 on.
        try:
            return ast.unparse(node)
        except Exception:
            return str(node)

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
        analyzer = StandaloneTypeHintsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded type hints analyzer: {e}\n")
        return None
