
"""Type references: the project's own classes that a method's annotations name, each with its
place, bases, annotated fields and docstring."""

import ast
import os
import stat
import subprocess
import sys
from pathlib import Path


class StandaloneTypeReferencesAnalyzer:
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
        "str",
        "int",
        "float",
        "bool",
        "list",
        "dict",
        "set",
        "tuple",
        "None",
        "Any",
        "Optional",
        "List",
        "Dict",
        "Set",
        "Tuple",
        "Union",
        "Callable",
        "Type",
        "Sequence",
        "Mapping",
        "Iterable",
    }

    def __init__(self, project_root_str):
        self.project_root = Path(project_root_str)

    def analyze(self, file_path, method_name, class_name=None):
        tree = self._parse_ast(self._read_file(file_path))
        if tree is None:
            return {}
        type_names = set()
        method = self._find_definition(tree, (ast.FunctionDef, ast.AsyncFunctionDef), method_name)
        if method is not None:
            for arg in method.args.args:
                if arg.annotation is not None:
                    type_names |= self._extract_type_names(arg.annotation)
            if method.returns is not None:
                type_names |= self._extract_type_names(method.returns)
        type_names -= self.BUILTINS
        references = {}
        for type_name in list(type_names)[:5]:
            definition = self._find_type_definition(type_name)
            if definition is not None:
                references[type_name] = definition
        return references

    def _extract_type_names(self, node):
        names = set()
        if isinstance(node, ast.Name):
            names.add(node.id)
        elif isinstance(node, ast.Attribute):
            names.add(node.attr)
        elif isinstance(node, ast.Subscript):
            if isinstance(node.value, ast.Name):
                names.add(node.value.id)
            # Before Python 3.9 the index is wrapped in ast.Index, which names nothing.
            index = node.slice
            if isinstance(index, ast.Tuple):
                for element in index.elts:
                    names |= self._extract_type_names(element)
            else:
                names |= self._extract_type_names(index)
        elif isinstance(node, ast.BinOp):
            names |= self._extract_type_names(node.left)
            names |= self._extract_type_names(node.right)
        return names

    def _find_type_definition(self, type_name):
        pattern = "class\\s+" + type_name + "\\s*[:\\(]"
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
            with open(path) as source_file:
                tree = self._parse_ast(source_file.read())
            node = None if tree is None else self._find_definition(tree, ast.ClassDef, type_name)
            if node is None:
                return None
            fields = []
            for item in node.body:
                if isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
                    annotation = self._expression_text(item.annotation)
                    if annotation is None:
                        fields.append(item.target.id)
                    else:
                        fields.append(item.target.id + ": " + annotation)
            bases = [text for text in map(self._expression_text, node.bases) if text is not None]
            return {
                "file": str(path),
                "line": node.lineno,
                "fields": fields,
                "bases": bases,
                "docstring": ast.get_docstring(node),
            }
        except Exception:
            return None

    def _find_definition(self, tree, kinds, name):
        # ast.walk is breadth-first: the least deeply nested definition wins.
        for node in ast.walk(tree):
            if isinstance(node, kinds) and node.name == name:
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
        analyzer = StandaloneTypeReferencesAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded type references analyzer: {e}\n")
        return {}
