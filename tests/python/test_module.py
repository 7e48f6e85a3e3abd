import vyr_utils

FUNCTIONS = [
    "submit_and_poll",
    "submit_job",
    "poll_job",
    "ping",
    "get_user_stats",
    "load_fastapi_routes",
    "get_test_examples",
    "get_context",
    "get_file_outline",
    "rg_search",
    "rg_search_files",
]


def test_version_and_all_list_the_functions_in_table_order():
    assert vyr_utils.__version__ == "0.3.1"
    assert vyr_utils.__all__ == ["__version__"] + FUNCTIONS
    for name in FUNCTIONS:
        function = getattr(vyr_utils, name)
        assert function.__module__ == "vyr_utils"
        assert function.__name__ == name


def test_module_docstring_names_the_module():
    assert vyr_utils.__doc__.startswith("VYR Utils - ")
    assert len(vyr_utils.__doc__.splitlines()) == 2


def test_signatures_and_docstrings():
    expected = {
        "submit_and_poll": ("(file_path, method_name, class_name, config_json, callback=None)",
                            "Main orchestration function - called from Python with minimal args"),
        "submit_job": ("(base_url, api_key, payload_json)",
                       "Submit a job to the API and return job_id"),
        "poll_job": ("(base_url, api_key, job_id, callback=None)",
                     "Poll job status until complete or timeout, return result JSON"),
        "ping": ("(base_url, api_key=None)", "Ping the API to check connectivity"),
        "get_user_stats": ("(base_url, api_key)", "Get user statistics from the API"),
        "load_fastapi_routes": ("(app_path)",
                                "Load FastAPI app and extract routes - Python callable entry point\n"
                                "Returns dict with routes, schemas, middleware, dependencies, or error"),
        "get_test_examples": (
            "(config_json, project_root, file_path, method_name, class_name=None)",
            "Get test examples for a method - Python callable entry point\n"
            "Returns list of dicts with name, path, content"),
        "get_context": ("(file_path, method_name, class_name=None)",
                        "Main entry point for context gathering"),
        "get_file_outline": ("(file_path)",
                             "Get file outline (classes and functions) for UI method selection"),
        "rg_search": ("(root, pattern, file_pattern)", "Python wrapper for search function"),
        "rg_search_files": ("(root, pattern, file_pattern)",
                            "Python wrapper for search_files function"),
    }
    for name, (signature, doc) in expected.items():
        function = getattr(vyr_utils, name)
        assert function.__text_signature__ == signature
        assert function.__doc__ == doc or function.__doc__.startswith(doc + "\n\n")


def test_second_initialisation_in_one_process_raises_import_error(run_python):
    result = run_python(
        """
        import sys, vyr_utils
        del sys.modules["vyr_utils"]
        try:
            import vyr_utils
            print("imported again")
        except ImportError as error:
            print(error)
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == (
        "native modules built for CPython 3.8 or older may only be initialized once "
        "per interpreter process"
    )


def test_two_threads_importing_at_once_get_one_module(run_python):
    result = run_python(
        """
        import importlib, threading
        barrier = threading.Barrier(2)
        modules = []
        def load():
            barrier.wait()
            modules.append(importlib.import_module("vyr_utils"))
        threads = [threading.Thread(target=load) for _ in range(2)]
        for thread in threads: thread.start()
        for thread in threads: thread.join()
        print(len(modules), modules[0] is modules[1])
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["2", "True"]


def test_import_creates_no_threads(run_python):
    result = run_python(
        """
        import os
        before = len(os.listdir("/proc/self/task"))
        import vyr_utils
        print(len(os.listdir("/proc/self/task")) - before)
        """
    )
    assert result.stdout.strip() == "0", result.stderr
