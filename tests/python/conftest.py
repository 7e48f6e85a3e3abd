"""The module under test is the one the build left in VYR_UTILS_BUILD_DIR (default: build/)."""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("VYR_UTILS_BUILD_DIR", REPO / "build")).resolve()
PROBE_DIR = BUILD_DIR / "tests" / "support"

sys.path.insert(0, str(BUILD_DIR))
sys.path.insert(0, str(PROBE_DIR))


def assert_no_sanitizer_report(stderr):
    """Fails on a report of the sanitizers in a process's standard error, whatever else the test
    checks: in a sanitized build (scripts/test-sanitized.sh) a report ends the process, but one
    made by a thread while the process exits may not change its exit status."""
    for marker in ("runtime error:", "ERROR: AddressSanitizer"):
        assert marker not in stderr, stderr[-4000:]


def cpython_interpreters():
    """Every CPython from 3.8 on that the machine has: Debian's and pyenv's, by name."""
    found = {"/usr/bin/python3": Path("/usr/bin/python3")}
    versions = Path(os.environ.get("PYENV_ROOT", Path.home() / ".pyenv")) / "versions"
    for minor in range(8, 14):
        for candidate in sorted(versions.glob(f"3.{minor}.*/bin/python3")):
            found[candidate.parent.parent.name] = candidate
    return {name: path for name, path in found.items() if path.exists()}


@pytest.fixture
def run_python(tmp_path):
    """Runs a snippet in a fresh interpreter that can import the module; gives the finished
    process (stdout and stderr as text)."""

    def run(code, env=None, cwd=None, timeout=120):
        environment = dict(os.environ)
        environment["PYTHONPATH"] = os.pathsep.join([str(BUILD_DIR), str(PROBE_DIR)])
        environment.update(env or {})
        result = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(code)],
            capture_output=True,
            text=True,
            env=environment,
            cwd=cwd or tmp_path,
            timeout=timeout,
        )
        assert_no_sanitizer_report(result.stderr)
        return result

    return run


@pytest.fixture
def write_file(tmp_path):
    """Writes text (or bytes) to a file under the test's temporary folder."""

    def write(name, content):
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, bytes):
            path.write_bytes(content)
        else:
            path.write_text(textwrap.dedent(content))
        return path

    return write


@pytest.fixture
def project(tmp_path, monkeypatch):
    """The test's folder as working directory; sys.path and sys.modules are put back after."""
    monkeypatch.chdir(tmp_path)
    monkeypatch.setattr(sys, "path", list(sys.path))
    modules_before = set(sys.modules)
    yield tmp_path
    for name in set(sys.modules) - modules_before:
        del sys.modules[name]


@pytest.fixture
def analysis(tmp_path, monkeypatch, capsys):
    """One analyzer's value in the context of a method of a small source file, gathered with
    the file's folder as the project root; the analyzers must print nothing."""
    import json

    import vyr_utils

    monkeypatch.chdir(tmp_path)

    def analyze(key, source, method_name, class_name=None):
        path = tmp_path / "module.py"
        path.write_text(textwrap.dedent(source))
        context = json.loads(vyr_utils.get_context(str(path), method_name, class_name))
        assert capsys.readouterr().out == ""
        return context[key]

    return analyze


# The local service stand-in (tests/support/service_standin.py).
sys.path.insert(0, str(REPO / "tests" / "support"))
import service_standin  # noqa: E402


@pytest.fixture
def service():
    """The HTTP stand-in of the service in a process of its own; see
    tests/support/service_standin.py."""
    with service_standin.StandinProcess() as standin:
        yield standin


@pytest.fixture
def tls_service(tmp_path):
    """The stand-in over HTTPS with a self-signed certificate; `.certificate` is its file."""
    certificate, key = service_standin.make_certificate(tmp_path)
    with service_standin.StandinProcess(tls=(certificate, key)) as standin:
        standin.certificate = certificate
        yield standin
