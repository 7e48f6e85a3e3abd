"""A source file that is no regular file: a FIFO, whose opening would wait for a writer, and a
link to /dev/zero, which never ends. Each call runs in its own interpreter under a memory
limit and a time-out, so that a reader that blocks or reads on cannot hang or sink the
machine."""

import json
import os

import pytest

# Address space the call may add to what the interpreter has mapped (which, under a
# sanitizer, is already terabytes).
MEMORY_LIMIT = 2 << 30
# Far less than reading /dev/zero up to the memory limit would take.
MAX_GROWTH = 256 << 20

PROGRAM = """
import json, os, resource
import vyr_utils

def mapped():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

limit = mapped() + {limit}
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

def peak():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024

path = {path!r}
before = peak()
{call}
grown = peak() - before
os.unlink(path)
{call_for_missing}
print(json.dumps({{"answer": answer, "missing": missing, "grown": grown}}))
"""

MAKE = {
    "fifo": os.mkfifo,
    "link to /dev/zero": lambda path: os.symlink("/dev/zero", path),
}


@pytest.fixture(params=list(MAKE))
def special_file(request, tmp_path):
    """The special file as module.py of an otherwise empty project, the working directory."""
    project = tmp_path / "project"
    project.mkdir()
    path = project / "module.py"
    MAKE[request.param](path)
    return path


def run_limited(run_python, path, call):
    """Runs `call` (which sets `answer`) on the special file, then again once the file is gone
    (giving `missing`); gives the printed values."""
    program = PROGRAM.format(limit=MEMORY_LIMIT, path=str(path), call=call,
                             call_for_missing=call.replace("answer =", "missing ="))
    result = run_python(program, cwd=path.parent, timeout=60)
    assert (result.returncode, result.stderr) == (0, "")
    [line] = result.stdout.splitlines()  # no analysis printed an error line
    values = json.loads(line)
    assert values["grown"] < MAX_GROWTH
    return values


def test_file_outline_is_that_of_a_missing_file(run_python, special_file):
    values = run_limited(run_python, special_file, "answer = vyr_utils.get_file_outline(path)")
    assert values["answer"] == values["missing"] == '{"classes":[],"functions":[]}'


def test_context_is_that_of_a_missing_file(run_python, special_file):
    values = run_limited(run_python, special_file, "answer = vyr_utils.get_context(path, 'f', 'C')")
    assert values["answer"] == values["missing"]
    assert json.loads(values["answer"])["imports_used"] == []


SUBMIT = """\
try:
    vyr_utils.submit_and_poll(path, "f", None, {config!r})
    answer = "returned"
except OSError as error:
    answer = [type(error).__name__, *error.args]"""


def test_submission_fails_before_anything_is_sent(run_python, special_file, service):
    config = json.dumps({"api_key": "k", "api_url": service.url})
    values = run_limited(run_python, special_file, SUBMIT.format(config=config))
    assert values["answer"] == ["OSError", "Failed to read file: not a regular file"]
    assert values["missing"] == ["OSError", "Failed to read file: No such file or directory (os error 2)"]
    assert service.requests == []
