"""Import time of the module, and the cost of one file outline through the module against
the same script run directly in Python, measured in one run and printed as ratios.

    python3 bench/outline_bench.py [--build build] [--rounds 200]
"""

import argparse
import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
SCRIPT = REPO / "src" / "analyzers" / "file_outline.py"
SAMPLES = [
    REPO / "examples" / "sample_project" / "shop" / "cart.py",
    Path(sys.base_prefix) / "lib" / f"python{sys.version_info.major}.{sys.version_info.minor}" / "argparse.py",
]


def import_seconds(build, module, runs):
    """Median time of `import module` in fresh interpreters."""
    code = (
        "import sys, time; sys.path.insert(0, %r); start = time.perf_counter(); import %s; "
        "print(time.perf_counter() - start)" % (str(build), module)
    )
    times = [float(subprocess.check_output([sys.executable, "-c", code])) for _ in range(runs)]
    return statistics.median(times)


def per_call(function, rounds):
    """Median over five batches of the time of one call."""
    function()
    batches = []
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(rounds):
            function()
        batches.append((time.perf_counter() - start) / rounds)
    return statistics.median(batches)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--rounds", type=int, default=200)
    args = parser.parse_args()
    sys.path.insert(0, args.build)
    import vyr_utils

    module_import = import_seconds(args.build, "vyr_utils", 15)
    json_import = import_seconds(args.build, "json", 15)
    print(f"import vyr_utils: {module_import * 1e3:.2f} ms "
          f"({module_import / json_import:.2f}x `import json` in the same run)")

    source = SCRIPT.read_text()
    loaded = {}
    exec(compile(source, "file_outline.py", "exec"), loaded)

    for sample in SAMPLES:
        path = str(sample)

        def through_module():
            return vyr_utils.get_file_outline(path)

        def script_loaded_once():
            return json.dumps(loaded["run_analysis"](".", path, "", None))

        def script_compiled_each_time():
            namespace = {}
            exec(compile(source, "file_outline.py", "exec"), namespace)
            return json.dumps(namespace["run_analysis"](".", path, "", None))

        assert json.loads(through_module()) == json.loads(script_loaded_once())
        module_time = per_call(through_module, args.rounds)
        direct_time = per_call(script_loaded_once, args.rounds)
        fresh_time = per_call(script_compiled_each_time, args.rounds)
        print(f"outline of {sample.name} ({sample.stat().st_size} bytes): "
              f"module {module_time * 1e6:.0f} us = {module_time / direct_time:.2f}x the script "
              f"called directly, {module_time / fresh_time:.2f}x the script compiled and run "
              f"anew in Python")


if __name__ == "__main__":
    main()
