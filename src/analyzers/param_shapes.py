
"""For each variable, the string keys under which a file reads it: `var["key"]` and
`var.get("key"...)`."""

import os
import re
import stat
import sys
from typing import Dict, List, Optional


class StandaloneParamShapesAnalyzer:
    def __init__(self, project_root_str: str):
        pass

    def analyze(
        self, file_path: str, method_name: str, class_name: Optional[str] = None
    ) -> Dict[str, List[str]]:
        content = self._read_file(file_path)
        bracket_reads = re.findall(r"(\w+)\[[\'\"](\w+)[\'\"]\]", content)
        get_reads = re.findall(r"(\w+)\.get\([\'\"](\w+)[\'\"]", content)
        shapes = {}
        # Bracket reads first, so a key read both ways keeps the bracket read's place.
        for variable, key in bracket_reads + get_reads:
            keys = shapes.setdefault(variable, [])
            if key not in keys:
                keys.append(key)
        return shapes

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
        analyzer = StandaloneParamShapesAnalyzer(root)
        return analyzer.analyze(file_path, method_name, class_name)
    except Exception as e:
        # The line and its break in one write: the analyses share the stream.
        if sys.stdout is not None:
            sys.stdout.write(f"Error in embedded param shapes analyzer: {e}\n")
        return {}
