"""The module's JSON reader against Python's json.loads on the same inputs: both accept or both
refuse, and accepted values are equal, apart from these deliberate differences, where our
reader follows the stricter rules that the job configuration and the service answers need:

- nesting: at most 127 arrays and objects; deeper text is refused with
  "recursion limit exceeded" (json.loads accepts it up to Python's recursion limit);
- non-finite numbers: NaN, Infinity, -Infinity and numbers beyond the double range (1e400)
  are refused (json.loads gives float nan or inf);
- lone surrogates: a \\uD800-\\uDFFF escape that is not half of a pair is refused
  (json.loads keeps the lone surrogate in the str);
- integers outside the 64-bit ranges are read as the nearest float (json.loads keeps an exact
  int); -0 is the float -0.0 (json.loads gives the int 0).

Skipping a value (an unknown member's) checks less: it accepts exactly what json.loads accepts
when each byte is read as one character, save NaN and Infinity; so lone surrogates, numbers
beyond the double range, any depth and bytes that are not UTF-8 pass there.

The inputs are hand-picked edge cases, random documents and mutations of both; a fixed seed
keeps every run the same.
"""

import json
import math
import random
import re
import subprocess
from pathlib import Path

import pytest

from conftest import PROBE_DIR, REPO

PROBE = PROBE_DIR / "json_probe"
CORPUS = REPO / "tests" / "fuzz" / "json_corpus"
DEPTH_LIMIT = 127
POSITION = re.compile(r" at line \d+ column \d+$")

EDGE_CASES = [
    b"", b" ", b"null", b"true", b"false", b"nul", b"True", b"0", b"-0", b"-0.0", b"01", b"1.",
    b".5", b"+1", b"1e", b"1e+", b"1E-2", b"2.5e3", b"1e400", b"-1e400", b"1e-400",
    b"18446744073709551615", b"18446744073709551616", b"-9223372036854775808",
    b"-9223372036854775809", b"123456789012345678901234567890", b"1" + b"0" * 400,
    b"NaN", b"Infinity", b"-Infinity", b'""', b'"\\u0041\\u00e9"', b'"\\ud83d\\ude00"',
    b'"\\ud800"', b'"\\udc00"', b'"\\ud800\\u0041"', b'"\\ud800x"', b'"\\x"', b'"a\x01"',
    b'"\x7f"', b'"\xc3\xa9"', b'"\xff"', b'"\xed\xa0\x80"', b"\xef\xbb\xbf{}", b"[1,]",
    b"[1 2]", b"{}", b'{"a":1,}', b'{"a" 1}', b'{1:2}', b'{"a":1,"a":2}', b"[] []", b"[]x",
    b" \t\r\n[ ] \n", b"\x0b1", b"\x0c1", b"[" * 127 + b"]" * 127, b"[" * 128 + b"]" * 128,
    b'{"a":' * 128 + b"1" + b"}" * 128,
]


def random_document(rng, depth=0):
    kind = rng.randrange(10 if depth < 6 else 6)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.choice([0, 1, -1, 2**63 - 1, -(2**63), 2**64 - 1, 2**64,
                           rng.randrange(-10**6, 10**6)])
    if kind == 3:
        return rng.choice([0.0, -0.0, 0.1, 1e-7, 1e300, -2.5, 5e-324, rng.uniform(-1e6, 1e6)])
    if kind in (4, 5):
        alphabet = 'ab"\\/\b\f\n\r\t\x00\x1f\x7fé中😀 '
        return "".join(rng.choice(alphabet) for _ in range(rng.randrange(6)))
    if kind in (6, 7):
        return [random_document(rng, depth + 1) for _ in range(rng.randrange(4))]
    keys = ["a", "b", "", "é", '"', "\\", "\n", "😀"]
    return {rng.choice(keys): random_document(rng, depth + 1) for _ in range(rng.randrange(4))}


def written(rng, document):
    text = json.dumps(document, ensure_ascii=rng.random() < 0.5,
                      indent=rng.choice([None, None, 0, 2]),
                      separators=rng.choice([None, (",", ":"), (" , ", " : ")]))
    return text.encode("utf-8")


INTERESTING = b'{}[]",:\\/.-+0123456789eEutnfalsr \n\t\r\x00\x7f\x80\xbf\xc3\xe2\xed\xf0\xff'


def mutated(rng, base, pool):
    data = bytearray(base)
    for _ in range(rng.randrange(1, 5)):
        choice = rng.randrange(6)
        at = rng.randrange(len(data) + 1)
        if choice == 0 and data:
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif choice == 1 and data:
            data[rng.randrange(len(data))] = rng.choice(INTERESTING)
        elif choice == 2:
            data[at:at] = bytes(rng.choice(INTERESTING) for _ in range(rng.randrange(1, 4)))
        elif choice == 3 and data:
            del data[at:at + rng.randrange(1, 8)]
        elif choice == 4 and data:
            piece = data[at:at + rng.randrange(1, 8)]
            data[at:at] = piece * rng.randrange(1, 150)
        else:
            other = rng.choice(pool)
            start = rng.randrange(len(other) + 1)
            data[at:at] = other[start:start + rng.randrange(1, 16)]
    return bytes(data)


def inputs():
    rng = random.Random(20261212)
    seeds = list(EDGE_CASES) + [path.read_bytes() for path in sorted(CORPUS.iterdir())]
    seeds += [written(rng, random_document(rng)) for _ in range(400)]
    mutations = [mutated(rng, rng.choice(seeds), seeds) for _ in range(6000)]
    return seeds + mutations


def run_probe(data_list, mode="value"):
    lines = "".join(data.hex() + "\n" for data in data_list)
    finished = subprocess.run([str(PROBE), mode], input=lines, capture_output=True, text=True,
                              encoding="utf-8", timeout=120, check=True)
    answers = finished.stdout.splitlines()
    assert len(answers) == len(data_list)
    return answers


REFUSED = object()


class Members(list):
    """An object's members as (key, value) pairs in text order, a repeated key included: our
    reader refuses a bad value even when a later duplicate would replace it."""


def python_reading(data, object_pairs_hook=None):
    try:
        return json.loads(data.decode("utf-8"), object_pairs_hook=object_pairs_hook)
    except (UnicodeDecodeError, ValueError, RecursionError):
        return REFUSED


def depth(value):
    if isinstance(value, Members):
        return 1 + max((depth(item) for _, item in value), default=0)
    if isinstance(value, list):
        return 1 + max(map(depth, value), default=0)
    return 0


def leaves(value):
    if isinstance(value, Members):
        for key, item in value:
            yield key
            yield from leaves(item)
    elif isinstance(value, list):
        for item in value:
            yield from leaves(item)
    else:
        yield value


def refused_on_purpose(data):
    """Why our reader refuses a text that json.loads accepts, or None."""
    value = python_reading(data, object_pairs_hook=Members)
    if value is REFUSED:
        return None
    if depth(value) > DEPTH_LIMIT:
        return "recursion limit exceeded"
    for leaf in leaves(value):
        if isinstance(leaf, float) and not math.isfinite(leaf):
            return "non-finite number"
        if isinstance(leaf, int) and not isinstance(leaf, bool) and not -(2**63) <= leaf < 2**64:
            try:
                float(leaf)
            except OverflowError:
                return "number out of range"
        if isinstance(leaf, str) and any(0xD800 <= ord(c) <= 0xDFFF for c in leaf):
            return "lone surrogate"
    return None


def agree(python_value, ours):
    if isinstance(python_value, bool) or python_value is None:
        return type(ours) is type(python_value) and ours == python_value
    if isinstance(python_value, int):
        if -(2**63) <= python_value < 2**64:
            if python_value == 0 and isinstance(ours, float):  # "-0"
                return ours == 0.0 and math.copysign(1.0, ours) < 0
            return type(ours) is int and ours == python_value
        return isinstance(ours, float) and ours == float(python_value)
    if isinstance(python_value, float):
        return (isinstance(ours, float) and ours == python_value
                and math.copysign(1.0, ours) == math.copysign(1.0, python_value))
    if isinstance(python_value, str):
        return isinstance(ours, str) and ours == python_value
    if isinstance(python_value, list):
        return (isinstance(ours, list) and len(ours) == len(python_value)
                and all(agree(a, b) for a, b in zip(python_value, ours)))
    return (isinstance(ours, dict) and ours.keys() == python_value.keys()
            and all(agree(python_value[key], ours[key]) for key in python_value))


@pytest.fixture(scope="module")
def verdicts():
    data_list = inputs()
    return list(zip(data_list, run_probe(data_list)))


def test_reader_agrees_with_json_loads(verdicts):
    disagreements = []
    for data, answer in verdicts:
        python_value = python_reading(data)
        verdict, _, rest = answer.partition(" ")
        reason = None if python_value is REFUSED else refused_on_purpose(data)
        if python_value is REFUSED or reason:
            ok = verdict == "error" and POSITION.search(rest) is not None
            if reason == "recursion limit exceeded":
                ok = ok and rest.startswith(reason)
        else:
            ok = verdict == "ok" and agree(python_value, json.loads(rest))
        if not ok:
            disagreements.append((data[:200], answer[:200]))
    assert disagreements == []


def test_inputs_cover_both_verdicts_and_each_difference(verdicts):
    # Guards the generator: a run that only produced refusals would prove nothing.
    accepted = sum(answer.startswith("ok ") for _, answer in verdicts)
    assert accepted > 1000
    assert len(verdicts) - accepted > 1000
    reasons = {refused_on_purpose(data) for data, _ in verdicts}
    assert {"recursion limit exceeded", "non-finite number", "number out of range",
            "lone surrogate"} <= reasons


def refuse_constant(name):
    raise ValueError(name)


@pytest.fixture(scope="module")
def skip_verdicts():
    data_list = inputs()
    return list(zip(data_list, run_probe(data_list, "skip")))


def test_skipping_accepts_what_json_loads_reads_byte_by_byte(skip_verdicts, verdicts):
    disagreements = []
    for data, answer in skip_verdicts:
        try:
            value = json.loads(data.decode("latin-1"), parse_constant=refuse_constant,
                               object_pairs_hook=Members)
            expected = "error" if depth(value) > DEPTH_LIMIT else "ok"
        except RecursionError:
            continue
        except ValueError:
            expected = "error"
        verdict, _, rest = answer.partition(" ")
        if verdict != expected or (verdict == "error" and not POSITION.search(rest)):
            disagreements.append((data[:200], answer[:200]))
    assert disagreements == []
    # Guards the generator: texts that only reading refuses are among the inputs.
    only_skipped = sum(skipped == "ok" and read.startswith("error ")
                       for (_, skipped), (_, read) in zip(skip_verdicts, verdicts))
    assert only_skipped > 100
