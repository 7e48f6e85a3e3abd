"""submit_and_poll end to end on a method of a large installed module, with that tree as the
working directory, against the local service stand-in (the job finishes at the first poll),
split into its stages, each timed on its own in the same run: reading the configuration, the
syntax tree, the context, the example tests, the machine description, writing and
compressing the payload, and the request (submission and the one poll, compression taken
out). Prints each stage's share of their sum and how the sum compares with the whole call.
Then the JSON reader alone on that module's syntax-tree text (as json.dumps writes it) against
Python's json.loads of the same text, in MB/s, with the same work timed on both sides:
building the value, and building it then freeing it.

    python3 bench/job_bench.py [--build build] [--root /usr/lib/python3.11]
        [--file asyncio/base_events.py] [--method create_connection]
        [--class BaseEventLoop] [--test-directory test] [--rounds 5]

Stages the module does not expose on their own are timed in native code by the test-only
module vyr_binding_probe (tests/support/job_stage_probe.cpp), built with the tests.
"""

import argparse
import ast
import json
import os
import statistics
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
KEY = "bench-key"


def seconds(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def loads_times(text):
    """json.loads's times to build its value and to free it."""
    start = time.perf_counter()
    value = json.loads(text)
    built = time.perf_counter()
    del value
    return built - start, time.perf_counter() - built


def median_of(rounds, measure):
    return statistics.median(measure() for _ in range(rounds))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--root", default="/usr/lib/python%d.%d" % sys.version_info[:2])
    parser.add_argument("--file", default="asyncio/base_events.py")
    parser.add_argument("--method", default="create_connection")
    parser.add_argument("--class", dest="class_name", default="BaseEventLoop")
    parser.add_argument("--test-directory", default="test")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    build = Path(args.build).resolve()
    sys.path[:0] = [str(build), str(build / "tests" / "support"), str(REPO / "tests" / "support")]
    import ast2json
    import service_standin
    import vyr_binding_probe as probe
    import vyr_utils

    os.chdir(args.root)
    root = os.getcwd()
    source = Path(args.file).read_text()
    call = (args.file, args.method, args.class_name)
    lookup_config = json.dumps({"test_directory": args.test_directory})

    with service_standin.StandinProcess(polls_until_done=1) as service:
        config = json.dumps({"api_key": KEY, "api_url": service.url,
                             "test_directory": args.test_directory})
        vyr_utils.submit_and_poll(*call, config)  # warm-up: imports, pool, analyzer modules
        payload = service.jobs[1]["payload"]
        payload_json = json.dumps(payload, ensure_ascii=False, separators=(",", ":"))

        def request():
            job_id = vyr_utils.submit_job(service.url, KEY, payload_json)
            vyr_utils.poll_job(service.url, KEY, job_id)

        whole = median_of(args.rounds, lambda: seconds(
            lambda: vyr_utils.submit_and_poll(*call, config)))
        payload_times = [json.loads(probe.payload_stage_ns(payload_json, config))
                         for _ in range(args.rounds)]
        compress = statistics.median(t["compress_ns"] for t in payload_times) / 1e9
        stages = {
            "config": median_of(args.rounds, lambda: probe.parse_config_ns(config) / 1e9),
            "syntax tree": median_of(args.rounds,
                                     lambda: probe.parse_source_ast_ns(source) / 1e9),
            "context": median_of(args.rounds,
                                 lambda: seconds(lambda: vyr_utils.get_context(*call))),
            "examples": median_of(args.rounds, lambda: seconds(
                lambda: vyr_utils.get_test_examples(lookup_config, root, *call))),
            "machine info": median_of(args.rounds,
                                      lambda: probe.collect_machine_info_ns() / 1e9),
            "payload write": statistics.median(t["write_ns"] for t in payload_times) / 1e9,
            "compression": compress,
            "request": median_of(args.rounds, lambda: seconds(request)) - compress,
        }

    total = sum(stages.values())
    sizes = payload_times[0]
    print("submit_and_poll(%s, %s, %s) in %s, median of %d rounds" % (*call, root, args.rounds))
    print("payload: %d bytes of JSON, %d compressed; %d example tests; syntax tree %d bytes"
          % (sizes["bytes"], sizes["compressed_bytes"], len(payload["test_examples"]),
             len(json.dumps(payload["ast"], separators=(",", ":")))))
    for name, value in sorted(stages.items(), key=lambda item: -item[1]):
        print("  %-14s %9.2f ms  %5.1f%%" % (name, value * 1e3, value / total * 100))
    print("  stages together %.2f ms = %.2f x the whole call (%.2f ms)"
          % (total * 1e3, total / whole, whole * 1e3))

    # The reader on the text json.dumps gives for the syntax tree, as the module reads it.
    tree_text = json.dumps(ast2json.ast2json(ast.parse(source)))
    megabytes = len(tree_text.encode()) / 1e6
    repeats = max(args.rounds, 30)
    ours, python = [], []
    for _ in range(repeats):  # interleaved, so that both see the same load
        times = json.loads(probe.read_json_ns(tree_text))
        ours.append((times["build_ns"] / 1e9, times["free_ns"] / 1e9))
        python.append(loads_times(tree_text))
    print("\nJSON reader on the syntax-tree text (%.2f MB), best of %d:" % (megabytes, repeats))
    print("  %-26s %12s %22s" % ("", "building", "building and freeing"))
    best = {}
    for name, times in [("our reader", ours), ("Python json.loads", python)]:
        best[name] = (min(build for build, _ in times),
                      min(build + free for build, free in times))
        print("  %-26s %7.1f MB/s %17.1f MB/s" % (name, megabytes / best[name][0],
                                                  megabytes / best[name][1]))
    print("  %-26s %12.2f %22.2f" % ("ratio (ours / json.loads)",
                                     best["Python json.loads"][0] / best["our reader"][0],
                                     best["Python json.loads"][1] / best["our reader"][1]))


if __name__ == "__main__":
    main()
