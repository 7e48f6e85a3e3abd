"""get_file_outline: a file's top-level classes with their direct methods, and its top-level
functions."""

import json

import pytest
import vyr_utils

EMPTY = '{"classes":[],"functions":[]}'

OUTLINES = [
    (
        "decorated class: the line of the class keyword",
        """\
        import dataclasses

        @dataclasses.dataclass
        class Point:
            x: int = 0
        """,
        {"classes": [{"name": "Point", "line": 4, "methods": []}], "functions": []},
    ),
    (
        "only direct methods, async ones included",
        """\
        class Service:
            async def fetch(self):
                def helper():
                    pass

            class Inner:
                def hidden(self):
                    pass

            if True:
                def conditional(self):
                    pass

            def close(self):
                pass
        """,
        {"classes": [{"name": "Service", "line": 1, "methods": ["fetch", "close"]}], "functions": []},
    ),
    (
        "guarded and nested definitions are not top-level",
        """\
        def main():
            def inner():
                pass

        async def serve():
            pass

        if __name__ == "__main__":
            def script_only():
                pass

        try:
            def maybe():
                pass
        except ImportError:
            pass
        """,
        {"classes": [], "functions": [{"name": "main", "line": 1}, {"name": "serve", "line": 5}]},
    ),
    (
        "source order, even when a class and a function share a name",
        """\
        def Thing():
            pass

        class Thing:
            def run(self):
                pass

        @decorator
        def later():
            pass
        """,
        {
            "classes": [{"name": "Thing", "line": 4, "methods": ["run"]}],
            "functions": [{"name": "Thing", "line": 1}, {"name": "later", "line": 9}],
        },
    ),
    ("empty file", "", {"classes": [], "functions": []}),
    ("non-ASCII names", "def grüße():\n    pass\n", {"classes": [], "functions": [{"name": "grüße", "line": 1}]}),
]


@pytest.mark.parametrize("case, source, expected", OUTLINES, ids=[case[0] for case in OUTLINES])
def test_outline(write_file, capsys, case, source, expected):
    path = write_file("module.py", source)
    assert json.loads(vyr_utils.get_file_outline(str(path))) == expected
    assert capsys.readouterr().out == ""


def test_text_is_compact_with_sorted_keys_and_raw_utf8(write_file):
    path = write_file("module.py", "class Café:\n    def ok(self):\n        pass\n\ndef run():\n    pass\n")
    assert vyr_utils.get_file_outline(str(path)) == (
        '{"classes":[{"line":1,"methods":["ok"],"name":"Café"}],"functions":[{"line":5,"name":"run"}]}'
    )


def unreadable_cases(tmp_path):
    undecodable = tmp_path / "latin1.py"
    undecodable.write_bytes(b"def caf\xe9():\n    pass\n")
    broken = tmp_path / "broken.py"
    broken.write_text("def broken(:\n")
    return {
        "missing file": tmp_path / "missing.py",
        "directory": tmp_path,
        "undecodable bytes": undecodable,
        "syntax error": broken,
        "NUL in the path": str(tmp_path) + "/a\x00b.py",
    }


@pytest.mark.parametrize(
    "case", ["missing file", "directory", "undecodable bytes", "syntax error", "NUL in the path"]
)
def test_unusable_files_give_the_empty_outline_silently(tmp_path, capfd, case):
    path = unreadable_cases(tmp_path)[case]
    assert vyr_utils.get_file_outline(str(path)) == EMPTY
    assert capfd.readouterr() == ("", "")


def test_relative_path_is_taken_against_the_working_directory(write_file, monkeypatch, tmp_path):
    write_file("pkg/module.py", "def here():\n    pass\n")
    monkeypatch.chdir(tmp_path)
    assert json.loads(vyr_utils.get_file_outline("pkg/module.py"))["functions"] == [{"name": "here", "line": 1}]
