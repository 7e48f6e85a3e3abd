
"""Outline of a Python file: its top-level classes with their direct methods, and its
top-level functions, each with the line of its definition."""

import ast
import os
import stat
import sys


class StandaloneFileOutlineAnalyzer:
    def __init__(self, project_root_str):
        pass

    def analyze(self, file_path, method_name, class_name=None):
        classes = []
        functions = []
        tree = self._parse_ast(self._read_file(file_path))
        if tree is None:
            return {"classes": classes, "functions": functions}
        for node in ast.iter_child_nodes(tree):
            if isinstance(node, ast.ClassDef):
                methods = [
                    item.name
                    for item in node.body
                    if isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef))
                ]
                classes.append({"name": node.name, "line": node.lineno, "methods": methods})
            elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                functions.append({"name": node.name, "line": node.lineno})
        return {"classes": classes, "functions": functions}

    def _read_file(self, path):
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

    def _parse_ast(self, source):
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
        analyzer = StandaloneFileOutlineAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded file outline analyzer: {e}\n")
        return {"classes": [], "functions": []}
