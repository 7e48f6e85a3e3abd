
"""Related files: the project's Python files that import the analysed module by its name."""

import subprocess
import sys
from pathlib import Path


class StandaloneRelatedFilesAnalyzer:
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
        file_name = Path(file_path).stem
        result = subprocess.run(
            ["grep", "-rl", "--include=*.py"]
            + self._grep_exclude_args()
            + ["import " + file_name, self._grep_start()],
            capture_output=True,
            text=True,
            timeout=5,
        )
        output = result.stdout.strip()
        if not output:
            return []
        return [path for path in output.split("\n") if path]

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


def run_analysis(root, file_path, method_name, class_name):
    try:
        analyzer = StandaloneRelatedFilesAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded related files analyzer: {e}\n")
        return []
