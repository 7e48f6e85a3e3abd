"""A process forked after a context gathering can gather again, and so can its parent."""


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
