"""Memory that runs out inside the module raises MemoryError, and the interpreter goes on: an
answer of the service whose body never ends, and a pattern too large to read. Each case runs
in an interpreter of its own whose address space may grow by only MEMORY_LIMIT."""

import os

import pytest
from service_standin import Answer

MEMORY_LIMIT = 256 << 20

# The sanitizer's allocator ends the process on a failed allocation instead of throwing.
pytestmark = pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                                reason="allocation failures end a sanitized process")

LIMITED = """
import resource
import vyr_utils

def mapped():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

def outcome(call, *arguments):
    try:
        call(*arguments)
        return "answered"
    except BaseException as error:
        return type(error).__name__

limit = mapped() + {limit}
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
"""


def run_limited(run_python, body):
    result = run_python(LIMITED.format(limit=MEMORY_LIMIT) + body, timeout=60)
    assert (result.stderr, result.returncode) == ("", 0)
    return result.stdout


def test_an_endless_answer_is_a_memory_error_of_every_operation(run_python, service):
    job = service.add_job()
    service.answer_next(*[Answer(endless=True)] * 4)
    stdout = run_limited(run_python, f"""
URL = {service.url!r}
print(outcome(vyr_utils.ping, URL))
print(outcome(vyr_utils.get_user_stats, URL, "k"))
print(outcome(vyr_utils.submit_job, URL, "k", "{{}}"))
print(outcome(vyr_utils.poll_job, URL, "k", {job}))
print(vyr_utils.ping(URL))
""")
    assert stdout.splitlines() == ["MemoryError"] * 4 + ['{"status": "ok"}']
    assert len(service.requests) == 5


def test_a_pattern_too_large_to_read_is_a_memory_error(run_python, tmp_path):
    (tmp_path / "a.txt").write_text("needle\n")
    stdout = run_limited(run_python, f"""
print(outcome(vyr_utils.rg_search, ".", "a" * 50_000_000, None))
print(len(vyr_utils.rg_search(".", "needle", None)))
""")
    assert stdout.splitlines() == ["MemoryError", "1"]
