
"""Called functions: for up to ten names that a method calls, the definition's place,
signature and docstring, looked up in the analysed file first and then in the project."""

import ast
import os
import stat
import subprocess
import sys
from pathlib import Path


class StandaloneCalledFunctionsAnalyzer:
    EXCLUDE_DIRS = [
        ".venv",
        "venv",
        "node_modules",
        ".git",
        "__pycache__",
        ".tox",
        "dist",
        "build",
        "egg-info",
    ]
    BUILTINS = {
        "print",
        "len",
        "str",
        "int",
        "float",
        "bool",
        "list",
        "dict",
        "set",
        "range",
        "enumerate",
        "zip",
        "map",
        "filter",
        "sorted",
        "reversed",
        "open",
        "isinstance",
        "hasattr",
        "getattr",
        "setattr",
        "type",
        "super",
        "format",
        "get",
        "items",
        "keys",
        "values",
        "append",
        "extend",
        "update",
        "add",
        "remove",
        "pop",
        "strip",
        "split",
        "join",
        "replace",
        "startswith",
        "endswith",
        "lower",
        "upper",
    }

    def __init__(self, project_root_str):
        self.project_root = Path(project_root_str)

    def analyze(self, file_path, method_name, class_name=None):
        source = self._read_file(file_path)
        if not source:
            return []
        tree = self._parse_ast(source)
        if tree is None:
            return []
        method = self._find_function(tree, method_name)
        if method is None:
            return []
        called = set()
        # Decorators, defaults and annotations count as well as the body and nested code.
        for node in ast.walk(method):
            if isinstance(node, ast.Call):
                if isinstance(node.func, ast.Name):
                    called.add(node.func.id)
                elif isinstance(node.func, ast.Attribute):
                    called.add(node.func.attr)
        called -= self.BUILTINS
        called.discard(method_name)
        functions = []
        for func_name in list(called)[:10]:
            info = self._find_function_info(file_path, func_name)
            if info is not None:
                functions.append(info)
        return functions

    def _find_function_info(self, source_file, func_name):
        tree = self._parse_ast(self._read_file(source_file))
        if tree is not None:
            node = self._find_function(tree, func_name)
            if node is not None:
                return self._extract_function_info(node, source_file)
        pattern = "def\\s+" + func_name + "\\s*\\("
        result = subprocess.run(
            ["grep", "-rn", "-E", "--include=*.py"]
            + self._grep_exclude_args()
            + [pattern, self._grep_start()],
            capture_output=True,
            text=True,
            timeout=5,
        )
        hits = self._parse_grep_output(result.stdout)
        if not hits:
            return None
        path = Path(hits[0]["file"])
        try:
            if not path.exists():
                return None
            with open(path) as found_file:
                tree = self._parse_ast(found_file.read())
            node = None if tree is None else self._find_function(tree, func_name)
            if node is None:
                return None
            return self._extract_function_info(node, str(path))
        except Exception:
            return None

    def _extract_function_info(self, node, file_path):
        parameters = []
        for arg in node.args.args:
            annotation = None if arg.annotation is None else self._expression_text(arg.annotation)
            parameters.append(arg.arg if annotation is None else arg.arg + ": " + annotation)
        keyword = "async def" if isinstance(node, ast.AsyncFunctionDef) else "def"
        signature = keyword + " " + node.name + "(" + ", ".join(parameters) + ")"
        returns = None if node.returns is None else self._expression_text(node.returns)
        if returns is not None:
            signature += " -> " + returns
        return {
            "name": node.name,
            "file": file_path,
            "line": node.lineno,
            "signature": signature,
            "docstring": ast.get_docstring(node),
        }

    def _find_function(self, tree, name):
        # ast.walk is breadth-first: the least deeply nested definition wins.
        for node in ast.walk(tree):
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and node.name == name:
                return node
        return None

    def _expression_text(self, node):
        # ast.unparse exists from Python 3.9 on; without it nothing can be written back.
        try:
            return ast.unparse(node)
        except Exception:
            return None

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

    def _grep_start(self):
        # grep also skips a start directory whose own name is excluded; with a trailing slash
        # it is searched, and the paths grep prints stay the same.
        root = str(self.project_root)
        if self.project_root.name in self.EXCLUDE_DIRS:
            return root + "/"
        return root

    def _grep_exclude_args(self):
        args = []
        for directory in self.EXCLUDE_DIRS:
            args.extend(["--exclude-dir", directory])
        return args

    def _parse_grep_output(self, output):
        hits = []
        if not output or not output.strip():
            return hits
        for line in output.strip().split("\n"):
            if ":" not in line:
                continue
            fields = line.split(":", 2)
            if len(fields) < 3:
                continue
            try:
                line_number = int(fields[1])
            except ValueError:
                continue
            hits.append({"file": fields[0], "line": line_number, "content": fields[2].strip()[:200]})
        return hits


def run_analysis(root, file_path, method_name, class_name):
    try:
        analyzer = StandaloneCalledFunctionsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded analyzer: {e}\n")
        return []
