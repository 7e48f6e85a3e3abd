"""rg_search and rg_search_files against `rg -j1 --hidden --no-config` (one thread) on text
trees that Debian installs (a tree of several roots is searched one call a root; a tree that
is missing is skipped), printed as ratios (module time / rg time; below 1 is faster).
The first three patterns are also run with `grep -r` (-F for the plain literal, -P for the
expressions). Each round times the module and every peer once, in turn, so that a slow spell
of the machine falls on all sides alike; the figures are the medians over the rounds. Hit
counts are compared: a row whose counts differ from rg's says so (rg also searches text that
is not UTF-8, which the module skips). The last line gives the peak memory of one call with
many hits against the size of the result's own objects.

    python3 bench/search_bench.py [--build build] [--runs 7] [--tree NAME=ROOT[,ROOT...]]...
                                  [--only SUBSTRING] [--memory-root ROOT]
"""

import argparse
import collections
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
# One root each, so that both sides search one tree in one call.
DEFAULT_TREES = [
    "3k=/usr/lib/python3/dist-packages",
    "30k=/usr/lib/google-cloud-sdk/lib",
]
EXCEPTIONS = [
    "ValueError", "TypeError", "KeyError", "IndexError", "AttributeError", "RuntimeError",
    "OSError", "ImportError", "NameError", "StopIteration", "AssertionError", "LookupError",
    "NotImplementedError", "ZeroDivisionError", "PermissionError", "FileNotFoundError",
    "TimeoutError", "UnicodeDecodeError", "OverflowError", "RecursionError",
]
# A row: its label, the pattern, grep's flag for it (no grep run without one) and the file
# pattern the search is limited to (rg's -g, grep's --include).
Row = collections.namedtuple("Row", "label pattern grep_flag file_pattern", defaults=(None, None))
ROWS = [
    Row("literal", "import os", "-F"),
    Row("regex", r"def \w+_\w+\(self, \w+", "-P"),
    Row("repeated Unicode class", r"\w{50}", "-P"),
    Row("case-insensitive non-ASCII", "(?i)é"),
    Row("case-insensitive word", "(?i)müller"),
    Row("case-insensitive ASCII", "(?i)todo"),
    Row("20 literals", "|".join(EXCEPTIONS)),
    Row("inner literal", r"^\s*#\s*include\s*<[\w/]+\.h>"),
    Row("many hits, literal", "e"),
    Row("many hits, class", r"\w"),
    Row("a thousand copies", "x{999}"),
    Row("a hundred thousand copies", "x{99999}"),
    Row("case-insensitive dotless i", "(?i)ı"),
    Row("format placeholder", r"%\(\w+\)s"),
    Row("hex number", "0x[0-9a-fA-F]+"),
    Row("first line, one file type", "^#!", None, "*.py"),
    Row("long word run before a literal", r"\w{3,120}Error"),
    Row("boundaries, a word", r"\bself\b"),
    Row("boundaries, open class", r"\b\w*Error\b"),
    Row("boundaries, around .*", r"\bdef\b.*\bself\b"),
    Row("boundaries, empty end", r"\bTODO\b.*"),
    Row("boundaries, split classes", r"\b[\w.-]+@[\w-]+\.\w+\b"),
    Row("optional run, then a literal", r"\w{0,100}_"),
]
MANY_HITS = 100_000  # rows with more hits than this aim at 1.5x rather than 1.0x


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


def rg(mode, row, roots):
    files = ["-g", row.file_pattern] if row.file_pattern else []
    return ["rg", "-j1", "--hidden", "--no-config", mode, *files, "-e", row.pattern] + roots


def grep(mode, row, roots):
    files = ["--include=" + row.file_pattern] if row.file_pattern else []
    return ["grep", "-r" + mode + row.grep_flag[1:], *files, "-e", row.pattern] + roots


def measure_row(vyr_utils, row, roots, runs):
    """For rg_search (lines) and rg_search_files (files): the module's time and count, and
    each peer's name, time and count."""
    def module_lines():
        return sum(len(vyr_utils.rg_search(root, row.pattern, row.file_pattern)) for root in roots)

    def module_files():
        return sum(len(vyr_utils.rg_search_files(root, row.pattern, row.file_pattern))
                   for root in roots)

    measured = []
    for function, module_action, mode in (("rg_search", module_lines, "n"),
                                          ("rg_search_files", module_files, "l")):
        peers = [("rg -j1", rg("-" + mode, row, roots))]
        if row.grep_flag:
            peers.append(("grep -r" + mode + row.grep_flag[1:], grep(mode, row, roots)))
        actions = [module_action] + [
            (lambda command=command: command_lines(command)) for _, command in peers
        ]
        seconds, found = interleaved_medians(actions, runs)
        measured.append((function, seconds[0], found[0],
                         [(name, s, f) for (name, _), s, f in zip(peers, seconds[1:], found[1:])]))
    return measured


def print_tree(vyr_utils, name, roots, rows, runs):
    files = command_lines(["rg", "-j1", "--hidden", "--no-config", "--files"] + roots)
    print(f"\ntree {name}: {files} files under " + ", ".join(roots))
    print(f"  {'pattern':<34} {'function':<16} {'ms':>8} {'rg ms':>8} {'ratio':>6} "
          f"{'goal':>5} {'count':>8}  notes")
    over_goal = 0
    for row in rows:
        shown = row.pattern + (f" in {row.file_pattern}" if row.file_pattern else "")
        shown = shown if len(shown) <= 32 else shown[:29] + "..."
        for function, seconds, found, peers in measure_row(vyr_utils, row, roots, runs):
            rg_name, rg_seconds, rg_found = peers[0]
            ratio = seconds / rg_seconds
            goal = 1.5 if found > MANY_HITS else 1.0
            notes = ["over goal"] if ratio > goal else []
            over_goal += ratio > goal
            if found != rg_found:
                notes.append(f"counts differ: rg {rg_found}")
            for peer_name, peer_seconds, peer_found in peers[1:]:
                notes.append(f"{peer_name} {seconds / peer_seconds:.2f}x ({peer_found})")
            print(f"  {shown:<34} {function:<16} {seconds * 1e3:8.1f} {rg_seconds * 1e3:8.1f} "
                  f"{ratio:5.2f}x {goal:4.1f}x {found:8d}  " + "; ".join(notes))
            shown = ""
    print(f"  goal (1.0x rg, 1.5x with over {MANY_HITS} hits): "
          + (f"{over_goal} results over it" if over_goal else "every result within it"))


MEMORY_PROBE = r"""
import sys
sys.path.insert(0, sys.argv[1])
import vyr_utils

def peak_kib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))

def current_kib():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))

vyr_utils.rg_search(sys.argv[2], "^$", None)  # first use: pattern tables, walker, caches
before = current_kib()
hits = vyr_utils.rg_search(sys.argv[2], sys.argv[3], None)
peak = peak_kib()
seen = set()
own = sys.getsizeof(hits)
for hit in hits:
    for value in (hit, *hit.keys(), *hit.values()):
        if id(value) not in seen:
            seen.add(id(value))
            own += sys.getsizeof(value)
print(len(hits), (peak - before) * 1024, own)
"""


def print_memory(build, root, pattern):
    out = subprocess.check_output([sys.executable, "-c", MEMORY_PROBE, build, root, pattern])
    hits, peak, own = (int(x) for x in out.split())
    print(f"\nmemory: rg_search({root!r}, {pattern!r}): {hits} hits, peak growth "
          f"{peak / max(hits, 1):.0f} bytes a hit, the result's own objects {own / max(hits, 1):.0f}"
          f" bytes a hit, ratio {peak / own:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--tree", action="append", metavar="NAME=ROOT[,ROOT...]",
                        help="a tree to search (repeatable); default: a 3k- and a 30k-file tree")
    parser.add_argument("--only", help="only the rows whose pattern or label contains this")
    parser.add_argument("--memory-root", default="/usr/lib/python3.11")
    args = parser.parse_args()
    sys.path.insert(0, args.build)
    import vyr_utils

    rows = [row for row in ROWS
            if not args.only or args.only in row.label or args.only in row.pattern]
    for tree in args.tree or DEFAULT_TREES:
        name, _, listed = tree.partition("=")
        roots = [root for root in listed.split(",") if os.path.isdir(root)]
        if roots:
            print_tree(vyr_utils, name, roots, rows, args.runs)
    if os.path.isdir(args.memory_root):
        print_memory(args.build, args.memory_root, "e")
    compile_bench(vyr_utils, args.runs)
    long_line_bench(vyr_utils, args.runs)


# The slowest patterns of at most 100 characters found for compiling: counts that bring a
# big class just under the size limit, and the slowest nesting found. Anchored at both ends,
# so that no end of them is trimmed away. Timed on a one-file tree, so compiling is all.
SLOW_COMPILES = [r"^(?:\w|\d){0,209}$", r"^(?:\w+\s*){206}$", r"^\pL{244}$", r"^a{0,145632}$",
                 r"(?m)^(?:(?:(?:(?:(?:(?:(?i)k|(?i)k)){0,10})*?){1,3}){0,2}){0,581}$"]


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


# Long runs of optional copies against one long line: each had taken RE2 quadratic time.
LONG_LINES = [
    (r"^a{0,50000}$", "a" * 40_000),
    (r"a{0,50000}$", "a" * 40_000),
    (r"^[ab]{0,50000}$", "a" * 40_000),
    (r"^a{0,50000}b", "a" * 40_000),
    (r"^(?:a{0,1000}){0,100}$", "a" * 1_000_000),  # longer than any match
    (r"^(?:a{0,100}){0,1000}$", "a" * 150_000),  # likewise
]


RG_PATIENCE = 20  # seconds; rg takes minutes on some of these


def long_line_bench(vyr_utils, runs):
    import tempfile

    print(f"\nlong runs on one long line (a one-file tree each, rg_search; rg once, "
          f"for {RG_PATIENCE} s at most)")
    for pattern, line in LONG_LINES:
        with tempfile.TemporaryDirectory() as root:
            Path(root, "a.txt").write_text(line + "\n")
            seconds, found = interleaved_medians(
                [lambda pattern=pattern: len(vyr_utils.rg_search(root, pattern, None))], runs)
            start = time.perf_counter()
            try:
                completed = subprocess.run(["rg", "-j1", "-n", "-e", pattern, root],
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                           timeout=RG_PATIENCE)
                rg_seconds = time.perf_counter() - start
                rg_found = completed.stdout.count(b"\n")
                peer = f"{rg_seconds * 1e3:8.1f} ms  ratio {seconds[0] / rg_seconds:5.2f}x"
                notes = "" if found[0] == rg_found else f"  counts differ: rg {rg_found}"
            except subprocess.TimeoutExpired:
                peer, notes = f"over {RG_PATIENCE} s", ""
            print(f"  {pattern:<24} on {len(line):>9,} chars {seconds[0] * 1e3:8.1f} ms  "
                  f"vs rg -j1 {peer}{notes}")


if __name__ == "__main__":
    main()
