
"""Class definitions: for the first five capitalised words of a file, the lines of the project
that define a class of that name."""

import os
import re
import stat
import subprocess
import sys
from pathlib import Path


class StandaloneClassDefinitionsAnalyzer:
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
        "True",
        "False",
        "None",
        "Optional",
        "List",
        "Dict",
        "Set",
        "Tuple",
        "Any",
        "Union",
        "Callable",
        "Type",
        "Sequence",
    }

    def __init__(self, project_root_str):
        self.project_root = Path(project_root_str)

    def analyze(self, file_path, method_name, class_name=None):
        source = self._read_file(file_path)
        names = set(re.findall(r"\b([A-Z][a-zA-Z0-9]+)\b", source)) - self.BUILTINS
        definitions = []
        for cls_name in sorted(names)[:5]:
            pattern = "class\\s+" + cls_name + "\\s*[:\\(]"
            result = subprocess.run(
                ["grep", "-rn", "-E", "--include=*.py"]
                + self._grep_exclude_args()
                + [pattern, self._grep_start()],
                capture_output=True,
                text=True,
                timeout=3,
            )
            definitions.extend(self._parse_grep_output(result.stdout))
        return definitions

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
        analyzer = StandaloneClassDefinitionsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded class definitions analyzer: {e}\n")
        return []
