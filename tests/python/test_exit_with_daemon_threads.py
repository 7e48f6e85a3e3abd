"""The interpreter exits cleanly while background threads are inside the module.

While the interpreter finalizes, it ends every other thread that asks for the GIL by unwinding
its stack, so the module must let such a thread go without touching Python on the way out.
Every CPython on the machine is tried: the way threads are ended differs between versions.
"""

import functools
import os
import shutil
import signal
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import BUILD_DIR, PROBE_DIR, REPO, assert_no_sanitizer_report, cpython_interpreters


INTERPRETERS = cpython_interpreters()

# Every function of the module, cheap arguments, errors expected and ignored; the service
# address refuses connections, so the service functions fail fast.
CALLS = {
    "get_context": ['vyr_utils.get_context("shop/cart.py", "total", "Cart")'],
    "get_file_outline": ['vyr_utils.get_file_outline("shop/cart.py")'],
    "every function": [
        'vyr_utils.get_context("shop/cart.py", "total", "Cart")',
        'vyr_utils.get_file_outline("shop/cart.py")',
        'vyr_utils.get_test_examples("{}", ".", "shop/cart.py", "total", "Cart")',
        'vyr_utils.load_fastapi_routes("shop/cart.py:app")',
        'vyr_utils.rg_search(".", "def ", "*.py")',
        'vyr_utils.rg_search_files(".", "Cart", None)',
        'vyr_utils.ping(DEAD_URL)',
        'vyr_utils.get_user_stats(DEAD_URL, "k")',
        'vyr_utils.submit_job(DEAD_URL, "k", "{}")',
        'vyr_utils.poll_job(DEAD_URL, "k", 1, print)',
        'vyr_utils.submit_and_poll("shop/cart.py", "total", "Cart", CONFIG, print)',
    ],
}

PROGRAM = """
import sys, threading, time
import vyr_utils

DEAD_URL = "http://127.0.0.1:9"
CONFIG = '{"api_key": "k", "api_url": "http://127.0.0.1:9"}'
CALLS = [%s]
threads, pause = int(sys.argv[1]), float(sys.argv[2])

def call_forever(offset):
    turn = offset
    while True:
        try:
            eval(CALLS[turn %% len(CALLS)])
        except Exception:
            pass
        turn += 1

for offset in range(threads):
    threading.Thread(target=call_forever, args=(offset,), daemon=True).start()
time.sleep(pause)
"""


def run_until_exit(python, program, project, threads, pause):
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join([str(BUILD_DIR), str(PROBE_DIR), str(REPO / "tests" / "support")])
    return subprocess.run(
        [str(python), "-c", program, str(threads), str(pause)],
        capture_output=True, text=True, env=environment, cwd=project, timeout=120)


@functools.cache
def version_of(python):
    answer = subprocess.run([str(python), "-c", "import sys; print(*sys.version_info[:2])"],
                            capture_output=True, text=True, check=True)
    return tuple(int(part) for part in answer.stdout.split())


def run_until_exit_past_the_310_crash(python, program, project, threads, pause):
    """run_until_exit, with one more run after a segmentation fault on CPython 3.10.

    CPython 3.10 crashes now and then at exit with busy daemon threads and no extension
    module at all: a daemon thread that waits in take_gil, having asked the holder to drop the
    GIL, may first wake after Py_FinalizeEx has freed the interpreter state; it then sees that
    it must exit and withdraws its request through that freed state (RESET_GIL_DROP_REQUEST,
    from the fix for CPython gh-96387), which faults. A loaded machine makes the late wake-up
    likely. From 3.11 on the main interpreter's state is never freed, and every other version
    gets one run only."""
    process = run_until_exit(python, program, project, threads, pause)
    if process.returncode == -signal.SIGSEGV and version_of(python) == (3, 10):
        process = run_until_exit(python, program, project, threads, pause)
    return process


@pytest.fixture
def sample_project(tmp_path):
    shutil.copytree(REPO / "examples" / "sample_project", tmp_path / "project")
    return tmp_path / "project"


@pytest.mark.parametrize("python", INTERPRETERS.values(), ids=INTERPRETERS.keys())
@pytest.mark.parametrize("calls", CALLS.keys())
def test_exit_while_daemon_threads_call_the_module(python, calls, sample_project):
    program = PROGRAM % ", ".join(repr(call) for call in CALLS[calls])
    # Ends at different points of the threads' calls: early, and once they are well under way.
    runs = [(threads, pause) for threads in (1, 4) for pause in (0.05, 0.3, 0.6)]
    with ThreadPoolExecutor(max_workers=3) as pool:
        finished = list(pool.map(
            lambda run: run_until_exit_past_the_310_crash(python, program, sample_project, *run),
            runs))
    for (threads, pause), process in zip(runs, finished):
        assert (process.returncode, threads, pause) == (0, threads, pause), process.stderr[-2000:]
        assert "Fatal" not in process.stderr and "FATAL" not in process.stderr, process.stderr[-2000:]
        assert_no_sanitizer_report(process.stderr)


def test_a_gathering_during_finalization_runs_on_the_finalizing_thread(run_python, tmp_path):
    # A destructor that runs while the interpreter finalizes: no other thread may take the GIL
    # then, so a gathering must not wait for the pool.
    shutil.copytree(REPO / "examples" / "sample_project", tmp_path / "project")
    result = run_python(
        """
        import os, vyr_utils

        class Late:
            def __del__(self, get_context=vyr_utils.get_context, write=os.write):
                write(1, get_context("shop/cart.py", "total", "Cart")[:14].encode())

        late = Late()
        """,
        cwd=tmp_path / "project",
    )
    assert (result.returncode, result.stdout) == (0, '{"call_sites":')
