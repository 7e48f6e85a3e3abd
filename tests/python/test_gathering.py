"""get_context: every analyzer of the registry in parallel on the worker pool, merged into one
object keyed by analyzer name."""

import ast
import json
import re
import sys
import threading

import pytest
import vyr_utils

# Run order of the analyzers; the object's keys come out sorted instead.
REGISTRY = [
    "call_sites",
    "imports_used",
    "param_shapes",
    "class_definitions",
    "inheritors",
    "existing_tests",
    "related_files",
    "file_outline",
    "decorators",
    "docstrings",
    "type_hints",
    "type_references",
    "called_functions",
    "variable_flow",
    "exception_handling",
]
# Script classes are named after the key, except where the key and the file name differ.
SCRIPT_CLASSES = {"imports_used": "StandaloneImportsAnalyzer"}


def test_every_analyzer_has_its_key_in_sorted_order(write_file):
    path = write_file("shop.py", "class Cart:\n    def total(self):\n        return 0\n")
    text = vyr_utils.get_context(str(path), "total", "Cart")
    context = json.loads(text)
    assert list(context) == sorted(REGISTRY)
    assert context["file_outline"] == {
        "classes": [{"name": "Cart", "line": 1, "methods": ["total"]}],
        "functions": [],
    }
    assert text == json.dumps(context, separators=(",", ":"), sort_keys=True, ensure_ascii=False)


def test_missing_file_still_gives_every_key(tmp_path, capfd):
    context = json.loads(vyr_utils.get_context(str(tmp_path / "missing.py"), "method"))
    assert sorted(context) == sorted(REGISTRY)
    assert context["file_outline"] == {"classes": [], "functions": []}
    assert capfd.readouterr().err == ""


def test_one_pool_thread_runs_the_registry_in_order_off_the_calling_thread(run_python, write_file):
    path = write_file("m.py", "def f():\n    pass\n")
    result = run_python(
        f"""
        import builtins, threading
        import vyr_utils
        runs = []
        build_class = builtins.__build_class__
        def recording(function, name, *bases, **keywords):
            if name.startswith("Standalone"):
                runs.append((name, threading.get_ident()))
            return build_class(function, name, *bases, **keywords)
        builtins.__build_class__ = recording
        vyr_utils.get_context({str(path)!r}, "f")
        vyr_utils.get_context({str(path)!r}, "f")
        threads = {{ident for _, ident in runs}}
        print([name for name, _ in runs])
        print(len(threads), threading.get_ident() in threads)
        """,
        env={"RAYON_NUM_THREADS": "1"},
    )
    assert result.returncode == 0, result.stderr
    names, threads = result.stdout.splitlines()
    expected = [
        SCRIPT_CLASSES.get(key, "Standalone" + "".join(part.title() for part in key.split("_")) + "Analyzer")
        for key in REGISTRY
    ]
    assert eval(names) == expected * 2
    assert threads == "1 False"


def test_unimportable_json_makes_every_key_null_with_one_line_each(run_python, write_file):
    path = write_file("m.py", "def f():\n    pass\n")
    result = run_python(
        f"""
        import sys
        sys.modules["json"] = None
        import vyr_utils
        print(vyr_utils.get_context({str(path)!r}, "f"))
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == "{" + ",".join(f'"{key}":null' for key in sorted(REGISTRY)) + "}\n"
    lines = result.stderr.splitlines()
    assert sorted(lines) == sorted(
        f"Analyzer {key} failed: ModuleNotFoundError: import of json halted; None in sys.modules"
        for key in REGISTRY
    )


def test_removed_working_directory_gives_the_root_dot(run_python, tmp_path, write_file):
    path = write_file("m.py", "def f():\n    pass\n")
    gone = tmp_path / "gone"
    gone.mkdir()
    result = run_python(
        f"""
        import os, sys, vyr_utils
        os.chdir({str(gone)!r})
        os.rmdir({str(gone)!r})
        roots = []
        def profile(frame, event, arg):
            if event == "call" and frame.f_code.co_name == "run_analysis":
                roots.append(frame.f_locals["root"])
        sys.setprofile(profile)
        outline = vyr_utils.get_file_outline({str(path)!r})
        sys.setprofile(None)
        print(roots, outline)
        print(vyr_utils.get_context({str(path)!r}, "f"))
        """
    )
    assert result.returncode == 0, result.stderr
    first, second = result.stdout.splitlines()
    assert first == "['.'] " + '{"classes":[],"functions":[{"line":1,"name":"f"}]}'
    assert json.loads(second)["file_outline"]["functions"] == [{"name": "f", "line": 1}]


def test_other_python_threads_run_while_the_context_is_gathered(write_file):
    path = write_file("m.py", "def f():\n    pass\n")
    results = []
    threads = [
        threading.Thread(target=lambda: results.append(vyr_utils.get_context(str(path), "f")))
        for _ in range(4)
    ]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=60)
    assert not any(thread.is_alive() for thread in threads)
    assert len(results) == 4 and len(set(results)) == 1


class WriteRecorder:
    """A standard output that keeps each write call as it came."""

    def __init__(self):
        self.writes = []

    def write(self, text):
        self.writes.append(text)
        return len(text)

    def flush(self):
        pass


@pytest.fixture
def every_analysis_fails(tmp_path, monkeypatch):
    """A project in which each of the fifteen analyses raises: no grep on PATH, and the parser
    and the regular expression search explode. Gives get_context's arguments."""
    (tmp_path / "tests").mkdir()  # existing_tests only starts grep for a test directory
    (tmp_path / "module.py").write_text("import os\ndef f(x: int):\n    y = x['key']\n")
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("PATH", str(tmp_path / "no-such-bin"))

    def exploding(*args, **kwargs):
        raise RuntimeError("analysis exploded")

    monkeypatch.setattr(ast, "parse", exploding)
    monkeypatch.setattr(re, "findall", exploding)
    return "module.py", "f", "C"


def test_each_error_line_is_written_whole_in_one_write(every_analysis_fails, monkeypatch):
    # The analyses write side by side; a line written in two pieces can be split by another.
    recorder = WriteRecorder()
    monkeypatch.setattr(sys, "stdout", recorder)
    vyr_utils.get_context(*every_analysis_fails)
    monkeypatch.undo()
    assert len(recorder.writes) == len(REGISTRY)
    for text in recorder.writes:
        assert text.startswith("Error in embedded ") and text.endswith("\n")
        assert text.count("\n") == 1


def test_without_a_standard_output_the_failing_analyses_still_give_their_defaults(
        every_analysis_fails, monkeypatch, capfd):
    expected = json.loads(vyr_utils.get_context("missing.py", "f", "C"))
    monkeypatch.setattr(sys, "stdout", None)
    context = json.loads(vyr_utils.get_context(*every_analysis_fails))
    monkeypatch.undo()
    assert context == expected
    assert capfd.readouterr().err == ""
