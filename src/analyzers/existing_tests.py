
"""Existing tests: the Python files of the project's test directory that mention the method."""

import subprocess
import sys
from pathlib import Path


class StandaloneExistingTestsAnalyzer:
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
        for name in ("tests", "test", "spec"):
            test_dir = self.project_root / name
            if test_dir.is_dir():
                break
        else:
            return []
        result = subprocess.run(
            ["grep", "-rl", "--include=*.py"]
            + self._grep_exclude_args()
            + [method_name, str(test_dir)],
            capture_output=True,
            text=True,
            timeout=5,
        )
        output = result.stdout.strip()
        if not output:
            return []
        return [path for path in output.split("\n") if path]

    def _grep_exclude_args(self):
        args = []
        for directory in self.EXCLUDE_DIRS:
            args.extend(["--exclude-dir", directory])
        return args


def run_analysis(root, file_path, method_name, class_name):
    try:
        analyzer = StandaloneExistingTestsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded existing tests analyzer: {e}\n")
        return []
