
"""Inheritors of a class: the class statements of the project whose base list names it."""

import subprocess
import sys
from pathlib import Path


class StandaloneInheritorsAnalyzer:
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

    def __init__(self, project_root_str):
        self.project_root = Path(project_root_str)

    def analyze(self, file_path, method_name, class_name=None):
        if not class_name:
            return []
        pattern = "class\\s+\\w+\\s*\\(.*" + class_name + ".*\\)\\s*:"
        result = subprocess.run(
            ["grep", "-rn", "-E", "--include=*.py"]
            + self._grep_exclude_args()
            + [pattern, self._grep_start()],
            capture_output=True,
            text=True,
            timeout=5,
        )
        return self._parse_grep_output(result.stdout)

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
        analyzer = StandaloneInheritorsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded inheritors analyzer: {e}\n")
        return []
