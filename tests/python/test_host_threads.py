"""The gathering's worker threads and the host's own bookkeeping of processes and threads."""

import os
import shutil
import subprocess

import pytest

from conftest import BUILD_DIR, REPO, cpython_interpreters

INTERPRETERS = cpython_interpreters()


@pytest.fixture
def sample_project(tmp_path):
    shutil.copytree(REPO / "examples" / "sample_project", tmp_path / "project")
    return tmp_path / "project"


def test_forked_child_and_parent_both_gather_again(run_python, write_file):
    path = write_file("m.py", "class Repo:\n    def load(self):\n        return 1\n")
    result = run_python(
        f"""
        import os, vyr_utils
        first = vyr_utils.get_context({str(path)!r}, "load", "Repo")
        child = os.fork()
        if child == 0:
            os._exit(0 if vyr_utils.get_context({str(path)!r}, "load", "Repo") == first else 1)
        again = vyr_utils.get_context({str(path)!r}, "load", "Repo")
        _, status = os.waitpid(child, 0)
        print(os.waitstatus_to_exitcode(status), again == first)
        """
    )
    assert (result.stdout, result.stderr) == ("0 True\n", "")


def test_main_thread_stays_the_main_thread_when_the_scripts_import_threading(run_python, write_file):
    path = write_file("m.py", "class Repo:\n    def load(self):\n        return 1\n")
    result = run_python(
        f"""
        import sys
        print("threading" in sys.modules)
        import vyr_utils
        vyr_utils.get_context({str(path)!r}, "load", "Repo")
        import asyncio, threading
        print(threading.current_thread() is threading.main_thread())
        asyncio.get_event_loop_policy().get_event_loop().close()
        """
    )
    assert (result.stdout, result.stderr) == ("False\nTrue\n", "")


# Records which thread asks for each module that is not imported yet. Such an import holds a
# lock of the import system while it runs.
IMPORT_RECORDER = """
import os, sys, threading

imports = []

class Recorder:
    def find_spec(self, name, path=None, target=None):
        imports.append((name, threading.get_ident()))

sys.meta_path.insert(0, Recorder())
"""


@pytest.mark.parametrize("python", INTERPRETERS.values(), ids=INTERPRETERS.keys())
def test_the_first_gathering_imports_nothing_on_the_pools_threads(python, sample_project):
    program = IMPORT_RECORDER + """
import vyr_utils
vyr_utils.get_context("shop/cart.py", "total", "Cart")
print(sorted({name for name, thread in imports if thread != threading.get_ident()}))
"""
    result = subprocess.run([str(python), "-c", program], capture_output=True, text=True,
                            env=dict(os.environ, PYTHONPATH=str(BUILD_DIR)), cwd=sample_project,
                            timeout=60)
    assert (result.stdout, result.stderr) == ("[]\n", "")


def test_a_child_forked_during_the_first_gathering_gathers_too(run_python, sample_project):
    # Forks while another thread is inside the process's first get_context; each child must
    # gather in turn (an import lock held by a thread of the parent would block it for ever).
    result = run_python(
        """
        import os, signal, threading, time
        import vyr_utils

        def gather():
            return vyr_utils.get_context("shop/cart.py", "total", "Cart")

        first = threading.Thread(target=gather)
        first.start()
        children = []
        for _ in range(4):
            time.sleep(0.02)
            child = os.fork()
            if child == 0:
                signal.alarm(50)
                os._exit(0 if gather().startswith('{"call_sites":') else 1)
            children.append(child)
        first.join()
        print([os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]) for child in children])
        """,
        cwd=sample_project, timeout=60)
    assert (result.stdout.splitlines()[-1:], result.stderr) == (["[0, 0, 0, 0]"], "")
