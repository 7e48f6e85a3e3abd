"""rg_search and rg_search_files against `rg -j1 --hidden` (one thread) and
`grep -r`, on the Python sources Debian installs, with a literal and a regular expression,
measured in one run and printed as ratios (module time / peer time; below 1 is faster).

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
]


def median_seconds(action, runs):
    """Median wall time of `action` after one warm-up run (files in the page cache)."""
    result = action()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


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
            seconds, found = median_seconds(action, args.runs)
            print(f"  {name:<16} {seconds * 1e3:8.1f} ms  {found:6d} results")
            for peer_name, command in peers:
                peer_seconds, peer_found = median_seconds(lambda: command_lines(command), args.runs)
                print(f"    vs {peer_name:<20} {peer_seconds * 1e3:8.1f} ms  {peer_found:6d} results"
                      f"  ratio {seconds / peer_seconds:5.2f}x")


if __name__ == "__main__":
    main()
