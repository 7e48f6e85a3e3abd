"""rg_search and rg_search_files against `rg -j1 --hidden` (one thread) and
`grep -r`, on the Python sources Debian installs, with a literal and a regular expression,
measured in one run and printed as ratios (module time / peer time; below 1 is faster).
Each round times the module and every peer once, in turn, so that a slow spell of the
machine falls on all sides alike; the figures are the medians over the rounds.

    python3 bench/search_bench.py [--build build] [--runs 5] [ROOT ...]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
DEFAULT_ROOTS = ["/usr/lib/python3.11", "/usr/lib/python3/dist-packages"]
PATTERNS = [
    ("literal", "import os"),
    ("regex", r"def \w+_\w+\(self, \w+"),
    ("repeated Unicode class", r"\w{50}"),
]


def interleaved_medians(actions, runs):
    """Median wall time of each action over `runs` rounds, each round running every action
    once in turn, after one warm-up round (files in the page cache); and each one's result."""
    results = [action() for action in actions]
    times = [[] for _ in actions]
    for _ in range(runs):
        for action, spent in zip(actions, times):
            start = time.perf_counter()
            action()
            spent.append(time.perf_counter() - start)
    return [statistics.median(spent) for spent in times], results


def command_lines(command):
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return completed.stdout.count(b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("roots", nargs="*", default=DEFAULT_ROOTS)
    args = parser.parse_args()
    sys.path.insert(0, args.build)
    import vyr_utils

    roots = [root for root in args.roots if os.path.isdir(root)]
    print("tree: " + ", ".join(roots))
    for kind, pattern in PATTERNS:
        def module_lines():
            return sum(len(vyr_utils.rg_search(root, pattern, None)) for root in roots)

        def module_files():
            return sum(len(vyr_utils.rg_search_files(root, pattern, None)) for root in roots)

        cases = [
            ("rg_search", module_lines, [
                ("rg -j1 -n --hidden", ["rg", "-j1", "-n", "--hidden", "-e", pattern] + roots),
                ("grep -rn", ["grep", "-rnP" if kind == "regex" else "-rnF", "-e", pattern] + roots),
            ]),
            ("rg_search_files", module_files, [
                ("rg -j1 -l --hidden", ["rg", "-j1", "-l", "--hidden", "-e", pattern] + roots),
                ("grep -rl", ["grep", "-rlP" if kind == "regex" else "-rlF", "-e", pattern] + roots),
            ]),
        ]
        print(f"\n{kind} pattern {pattern!r}")
        for name, action, peers in cases:
            actions = [action] + [
                (lambda command=command: command_lines(command)) for _, command in peers
            ]
            seconds, found = interleaved_medians(actions, args.runs)
            print(f"  {name:<16} {seconds[0] * 1e3:8.1f} ms  {found[0]:6d} results")
            for (peer_name, _), peer_seconds, peer_found in zip(peers, seconds[1:], found[1:]):
                print(f"    vs {peer_name:<20} {peer_seconds * 1e3:8.1f} ms  {peer_found:6d} results"
                      f"  ratio {seconds[0] / peer_seconds:5.2f}x")
    compile_bench(vyr_utils, args.runs)


# The slowest patterns of at most 100 characters found for compiling: counts that bring a
# big class just under the size limit. Timed on a one-file tree, so compiling is all.
SLOW_COMPILES = [r"(?:\w|\d){0,507}", r"(?:\w+\s*){496}", r"\pL{566}", r"a{0,145631}"]


def compile_bench(vyr_utils, runs):
    import tempfile

    with tempfile.TemporaryDirectory() as root:
        Path(root, "a.txt").write_text("hello world\n")
        print("\ncompiling (a one-file tree)")
        for pattern in SLOW_COMPILES:
            actions = [
                lambda pattern=pattern: len(vyr_utils.rg_search(root, pattern, None)),
                lambda pattern=pattern: command_lines(["rg", "-j1", "-n", "-e", pattern, root]),
            ]
            seconds, _ = interleaved_medians(actions, runs)
            print(f"  {pattern:<24} {seconds[0] * 1e3:8.1f} ms  vs rg -j1 {seconds[1] * 1e3:8.1f} ms"
                  f"  ratio {seconds[0] / seconds[1]:5.2f}x")


if __name__ == "__main__":
    main()
