"""get_context on a method of a large installed package, with that tree as the working
directory, against the analyzer scripts of src/analyzers run one after another in plain
Python on the same input (each compiled and executed anew, as the module does), and against
the slowest of those scripts alone. Prints both ratios and, to show where the time goes,
the time of each script, one ast.parse of the file, the same scripts run at once on a pool
of Python threads, get_context with a single pool thread, and the CPU time behind it all:
the scripts' own Python work (which the GIL lets only one thread do at a time, so no
gathering can be shorter) and what get_context spends in the process and in grep children.

    python3 bench/context_bench.py [--build build] [--root /usr/lib/python3.11]
        [--file asyncio/base_events.py] [--method create_connection]
        [--class BaseEventLoop] [--rounds 5]

Covers whatever analyzers the module registers: the keys come from get_context's answer.
"""

import argparse
import ast
import json
import os
import resource
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
SCRIPTS = REPO / "src" / "analyzers"
# Keys whose script file is not named after the key.
SCRIPT_FILES = {"imports_used": "imports.py"}


def script_path(key):
    return SCRIPTS / SCRIPT_FILES.get(key, key + ".py")


def seconds(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def cpu_seconds():
    """CPU time of this process and of its waited-for children so far."""
    own = resource.getrusage(resource.RUSAGE_SELF)
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime, children.ru_utime + children.ru_stime


def run_script(source, key, root, file_path, method, class_name):
    """One run as the module makes it: compile, execute as a fresh module, call, dump."""
    namespace = {"__name__": "bench_" + key}
    exec(compile(source, "bench_" + key + ".py", "exec"), namespace)
    return json.dumps(namespace["run_analysis"](root, file_path, method, class_name))


def single_thread_context(build, root, file_path, method, class_name, rounds):
    """Median get_context time in a fresh process whose pool has one thread."""
    code = (
        "import statistics, sys, time; sys.path.insert(0, %r); import vyr_utils; "
        "args = (%r, %r, %r); vyr_utils.get_context(*args); times = []\n"
        "for _ in range(%d):\n"
        "    start = time.perf_counter(); vyr_utils.get_context(*args); "
        "times.append(time.perf_counter() - start)\n"
        "print(statistics.median(times))"
    ) % (str(build), file_path, method, class_name, rounds)
    environment = dict(os.environ, RAYON_NUM_THREADS="1")
    output = subprocess.check_output([sys.executable, "-c", code], cwd=root, env=environment)
    return float(output.decode().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--root", default=f"/usr/lib/python{sys.version_info.major}.{sys.version_info.minor}")
    parser.add_argument("--file", default="asyncio/base_events.py")
    parser.add_argument("--method", default="create_connection")
    parser.add_argument("--class", dest="class_name", default="BaseEventLoop")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    sys.path.insert(0, args.build)
    import vyr_utils

    os.chdir(args.root)
    root = os.getcwd()
    call = (args.file, args.method, args.class_name)

    context = json.loads(vyr_utils.get_context(*call))
    keys = sorted(context)
    sources = {key: script_path(key).read_text() for key in keys}

    def run_key(key):
        return run_script(sources[key], key, root, *call)

    # The scripts print their own lines to stdout; keep the report readable.
    real_stdout = sys.stdout
    sys.stdout = open(os.devnull, "w")
    try:
        direct = {key: json.loads(run_key(key)) for key in keys}
        context_times = []
        context_cpu = []
        threaded_times = []
        script_times = {key: [] for key in keys}
        script_cpu = {key: [] for key in keys}
        threads = ThreadPoolExecutor(len(os.sched_getaffinity(0)))
        for _ in range(args.rounds):
            cpu_before = cpu_seconds()
            context_times.append(seconds(lambda: vyr_utils.get_context(*call)))
            context_cpu.append([after - before for after, before in zip(cpu_seconds(), cpu_before)])
            threaded_times.append(seconds(lambda: list(threads.map(run_key, keys))))
            for key in keys:
                started = time.perf_counter()
                thread_cpu = time.thread_time()
                run_key(key)
                script_times[key].append(time.perf_counter() - started)
                script_cpu[key].append(time.thread_time() - thread_cpu)
    finally:
        sys.stdout.close()
        sys.stdout = real_stdout

    differing = [key for key in keys if direct[key] != context[key]]
    per_script = {key: statistics.median(times) for key, times in script_times.items()}
    python_cpu = {key: statistics.median(times) for key, times in script_cpu.items()}
    serial = statistics.median(
        sum(script_times[key][index] for key in keys) for index in range(args.rounds)
    )
    slowest = max(per_script, key=per_script.get)
    gathered = statistics.median(context_times)
    threaded = statistics.median(threaded_times)
    file_text = Path(args.file).read_text()
    parse = statistics.median(seconds(lambda: ast.parse(file_text)) for _ in range(args.rounds))
    one_thread = single_thread_context(args.build, root, *call, args.rounds)
    all_python = statistics.median(
        sum(script_cpu[key][index] for key in keys) for index in range(args.rounds)
    )
    own_cpu = statistics.median(own for own, _ in context_cpu)
    grep_cpu = statistics.median(children for _, children in context_cpu)

    print(f"{len(keys)} analyzers on {args.class_name}.{args.method} in {root}/{args.file}, "
          f"median of {args.rounds} rounds")
    for key in sorted(keys, key=per_script.get, reverse=True):
        print(f"  {key:20} {per_script[key] * 1e3:9.2f} ms in plain Python, "
              f"{python_cpu[key] * 1e3:7.2f} ms of it Python CPU")
    print(f"get_context            {gathered * 1e3:9.2f} ms")
    print(f"scripts one by one     {serial * 1e3:9.2f} ms")
    print(f"slowest ({slowest}) {per_script[slowest] * 1e3:9.2f} ms")
    print(f"get_context / slowest analyzer: {gathered / per_script[slowest]:.2f}x (goal <= 1.25x)")
    print(f"get_context / serial scripts:   {gathered / serial:.2f}x (goal < 0.35x)")
    print(f"one ast.parse of the file: {parse * 1e3:.2f} ms")
    print(f"get_context / the scripts at once on Python threads: {gathered / threaded:.2f}x")
    print(f"get_context with one pool thread / with the pool: {one_thread / gathered:.2f}x")
    print(f"the scripts' Python CPU together: {all_python * 1e3:.2f} ms "
          f"({python_cpu[slowest] * 1e3:.2f} ms of it {slowest}); "
          f"get_context / that: {gathered / all_python:.2f}x")
    print(f"get_context's CPU: {own_cpu * 1e3:.2f} ms in the process, {grep_cpu * 1e3:.2f} ms in "
          f"grep processes; {(own_cpu + grep_cpu) / gathered:.2f} CPUs busy on average, "
          f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs")
    if differing:
        print("results differ from the scripts run directly for: " + ", ".join(differing))


if __name__ == "__main__":
    main()
