
"""Docstrings of a method, of its class and of its module."""

import ast
import os
import stat
import sys
from typing import Dict, Optional


class StandaloneDocstringsAnalyzer:
    def __init__(self, project_root_str: str):
        pass

    def analyze(
        self, file_path: str, method_name: str, class_name: Optional[str] = None
    ) -> Dict[str, Optional[str]]:
        docstrings = {"method": None, "class": None, "module": None}
        tree = self._parse_ast(self._read_file(file_path))
        if tree is None:
            return docstrings
        docstrings["module"] = ast.get_docstring(tree)
        # Every match is visited; the last one in walk order decides.
        for node in ast.walk(tree):
            if class_name:
                if isinstance(node, ast.ClassDef) and node.name == class_name:
                    docstrings["class"] = ast.get_docstring(node)
                    for item in node.body:
                        if self._is_function(item) and item.name == method_name:
                            docstrings["method"] = ast.get_docstring(item)
                            break
            elif self._is_function(node) and node.name == method_name:
                docstrings["method"] = ast.get_docstring(node)
        return docstrings

    def _is_function(self, node: ast.AST) -> bool:
        return isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))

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
        analyzer = StandaloneDocstringsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded docstrings analyzer: {e}\n")
        return {"method": None, "class": None, "module": None}
