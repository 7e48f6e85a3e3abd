
"""How a method deals with errors: its try statements with what their handlers catch and
do, and its raise statements with the condition each stands under."""

import ast
import os
import stat
import sys
from typing import List, Optional


class StandaloneExceptionHandlingAnalyzer:
    def __init__(self, project_root_str: str):
        pass

    def analyze(self, file_path: str, method_name: str, class_name: Optional[str] = None) -> dict:
        tree = self._parse_ast(self._read_file(file_path))
        if tree is None:
            return {}
        method = self._find_method(tree, method_name)
        if method is None:
            return {}
        return {
            "try_blocks": self._extract_try_blocks(method),
            "raised_exceptions": self._extract_raises(method),
        }

    def _extract_try_blocks(self, func_node: ast.AST) -> List[dict]:
        blocks = []
        for node in ast.walk(func_node):
            if not isinstance(node, ast.Try):
                continue
            caught = []
            actions = []
            reraises = False
            for handler in node.handlers:
                if handler.type is None:
                    caught.append("bare except")
                else:
                    caught.append(self._text(handler.type, "Exception"))
                for inner in ast.walk(handler):
                    if isinstance(inner, ast.Raise):
                        reraises = True
                        if inner.exc is None:
                            actions.append("reraise")
                        else:
                            actions.append(self._prefixed("raise ", inner.exc, "raise"))
                    elif isinstance(inner, ast.Call):
                        call = self._text(inner, None)
                        if call is None:
                            continue
                        call = call[:50]
                        if any(word in call for word in ("log", "error", "warn", "info")):
                            actions.append(call)
            blocks.append(
                {
                    "line": node.lineno,
                    "exceptions_caught": caught,
                    "has_finally": bool(node.finalbody),
                    "reraises": reraises,
                    "handled_actions": actions[:5],
                }
            )
        return blocks

    def _extract_raises(self, func_node: ast.AST) -> List[dict]:
        raises = []
        for node in ast.walk(func_node):
            if not isinstance(node, ast.Raise) or node.exc is None:
                continue
            raised = self._text(node.exc, None)
            if raised is None:
                continue
            raises.append(
                {
                    "line": node.lineno,
                    "exception": raised.split("(", 1)[0],
                    "condition": self._find_raise_condition(func_node, node.lineno),
                }
            )
        return raises

    def _find_raise_condition(self, func_node: ast.AST, raise_line: int) -> Optional[str]:
        # Breadth-first, so the outermost enclosing if or typed handler answers.
        for node in ast.walk(func_node):
            if isinstance(node, ast.If):
                if self._holds_raise_on(node, raise_line):
                    return self._prefixed("if ", node.test, "conditional")
            elif isinstance(node, ast.ExceptHandler) and node.type is not None:
                if self._holds_raise_on(node, raise_line):
                    return self._prefixed("on ", node.type, "on exception")
        return None

    def _holds_raise_on(self, node: ast.AST, line: int) -> bool:
        return any(isinstance(inner, ast.Raise) and inner.lineno == line for inner in ast.walk(node))

    def _prefixed(self, prefix: str, node: ast.AST, fallback: str) -> str:
        text = self._text(node, None)
        return fallback if text is None else prefix + text

    def _text(self, node: ast.AST, fallback: Optional[str]) -> Optional[str]:
        # ast.unparse only exists from Python 3.9 on.
        try:
            return ast.unparse(node)
        except Exception:
            return fallback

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
        analyzer = StandaloneExceptionHandlingAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded exception handling analyzer: {e}\n")
        return {}
