"""The gathering's worker threads and the host's own bookkeeping of processes and threads."""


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
