
"""Modules a file imports, read from the lines that start with `from` or `import`."""

import os
import re
import stat
import sys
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


def run_analysis(root, file_path, method_name, class_name):
    try:
        analyzer = StandaloneImportsAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded imports analyzer: {e}\n")
        return []
