"""Fixtures of the grep analyses: a project folder, a grep that records its runs, and the
embedded analysis scripts as the module runs them."""

import os
import shutil
import sys

import pytest
import vyr_utils

REAL_GREP = shutil.which("grep")

GREP_KEYS = [
    "call_sites",
    "inheritors",
    "class_definitions",
    "related_files",
    "existing_tests",
    "type_references",
    "called_functions",
]

EXCLUDE_ARGS = [
    "--exclude-dir", ".venv",
    "--exclude-dir", "venv",
    "--exclude-dir", "node_modules",
    "--exclude-dir", ".git",
    "--exclude-dir", "__pycache__",
    "--exclude-dir", ".tox",
    "--exclude-dir", "dist",
    "--exclude-dir", "build",
    "--exclude-dir", "egg-info",
]  # fmt: skip


@pytest.fixture
def project(tmp_path):
    """An empty project folder; the recording grep and its log stay outside it."""
    root = tmp_path / "project"
    root.mkdir()
    return root


@pytest.fixture
def add_files(project, write_file):
    """add_files({path below the project: text (dedented) or bytes})."""

    def add(files):
        for name, content in files.items():
            write_file(f"{project.name}/{name}", content)

    return add


def _write_grep(bin_dir, body):
    bin_dir.mkdir(exist_ok=True)
    grep = bin_dir / "grep"
    grep.write_text("#!/bin/sh\n" + body)
    grep.chmod(0o755)


@pytest.fixture
def grep_runs(tmp_path, monkeypatch):
    """A grep first on PATH that records the arguments of each run before running the real one;
    calling the fixture gives the runs so far, each a list of arguments without the program."""
    log = tmp_path / "grep-runs.log"
    log.write_bytes(b"")
    # One write per run, so that runs started at once do not mix their records.
    _write_grep(tmp_path / "bin", f'printf "%s\\0" "$@" END >> "{log}"\nexec "{REAL_GREP}" "$@"\n')
    monkeypatch.setenv("PATH", f"{tmp_path / 'bin'}{os.pathsep}{os.environ['PATH']}")

    def runs():
        runs, current = [], []
        for word in log.read_bytes().decode().split("\0")[:-1]:
            if word == "END":
                runs.append(current)
                current = []
            else:
                current.append(word)
        return runs

    return runs


@pytest.fixture
def hanging_grep(tmp_path, monkeypatch):
    """A grep that never finishes on its own."""
    _write_grep(tmp_path / "bin", f'exec "{shutil.which("sleep")}" 600\n')
    monkeypatch.setenv("PATH", str(tmp_path / "bin"))


@pytest.fixture(scope="session")
def scripts(tmp_path_factory):
    """The embedded analysis modules, as a context gathering leaves them in sys.modules."""
    vyr_utils.get_context(str(tmp_path_factory.mktemp("nothing") / "missing.py"), "nothing")
    return {key: sys.modules["embedded_" + key] for key in GREP_KEYS}


@pytest.fixture
def run(scripts):
    """run(key, root, file_path, method_name, class_name=None): one analysis through the
    embedded script's run_analysis."""

    def run_one(key, root, file_path, method_name, class_name=None):
        return scripts[key].run_analysis(str(root), str(file_path), method_name, class_name)

    return run_one
