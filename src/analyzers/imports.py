
"""Modules a file imports, read from the lines that start with `from` or `import`."""

import re
from pathlib import Path
from typing import List, Optional


class StandaloneImportsAnalyzer:
    def __init__(self, project_root_str: str):
        pass

    def analyze(self, file_path: str, method_name: str, class_name: Optional[str] = None) -> List[str]:
        content = self._read_file(file_path)
        from_imports = re.findall(r"^from\s+(\S+)\s+import", content, re.MULTILINE)
        plain_imports = re.findall(r"^import\s+(\S+)", content, re.MULTILINE)
        return from_imports + plain_imports

    def _read_file(self, path: str) -> str:
        try:
            return Path(path).read_text()
        except Exception:
            return ""


def run_analysis(root, file_path, method_name, class_name):
    try:
        analyzer = StandaloneImportsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        print(f"Error in embedded imports analyzer: {e}")
        return []
