"""The JSON engine against Python's json module on a generated corpus.

Every document is given to the engine three ways (read as a value, skipped as
an unknown member, parsed into a tree) by the json_driver executable. Where
Python's strict parser (UTF-8 input, NaN and Infinity refused) accepts a
document, the engine must accept it too and write back an equal value; where
Python refuses one, the engine must refuse it in all three ways.

Documented differences, checked to be the reason whenever they occur:
- nesting: a value read (not skipped) may hold at most 127 open arrays and
  objects ("recursion limit exceeded");
- number range: a number read (not skipped) must fit a double ("number out of
  range");
- lone surrogates: a \\u escape of half a surrogate pair is well-formed JSON
  but no UTF-8 text, so a string read (not skipped) refuses it.
"""

import json
import math
import random
import struct
import subprocess

from conftest import BUILD_DIR

DRIVER = BUILD_DIR / "tests" / "native" / "json" / "json_driver"

SURROGATE_MESSAGES = {"lone leading surrogate in hex escape", "invalid unicode code point"}


def _reject_constant(name):
    raise ValueError(f"constant {name}")


class Members(list):
    """An object's members in order, repeated keys included."""


def python_reading(doc):
    """(accepted, value) by Python's strict reading of UTF-8 JSON text, with
    objects kept as Members so that values under repeated keys stay visible."""
    try:
        text = doc.decode("utf-8")
        return True, json.loads(text, parse_constant=_reject_constant, object_pairs_hook=Members)
    except (UnicodeDecodeError, ValueError, RecursionError):
        return False, None


class Generator:
    """Random JSON text with varied whitespace, escapes and number spellings."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def ws(self):
        if self.rng.random() < 0.7:
            return ""
        return "".join(self.rng.choice(" \t\n\r") for _ in range(self.rng.randint(1, 3)))

    def number(self):
        r = self.rng
        forms = [
            lambda: str(r.randint(0, 9)),
            lambda: str(r.randint(-10**6, 10**6)),
            lambda: str(r.randint(-2**64, 2**64)),
            lambda: str(r.randint(-10**30, 10**30)),
            lambda: "-0",
            lambda: f"{r.randint(-999, 999)}.{r.randint(0, 999999):06d}",
            lambda: (f"{r.randint(1, 9)}{r.choice('eE')}{r.choice(['', '+', '-'])}"
                     f"{r.randint(0, 400)}"),
            lambda: f"-{r.randint(0, 9)}.{r.randint(0, 99)}e{r.randint(-330, 330)}",
            lambda: repr(r.uniform(-1e6, 1e6)),
            lambda: r.choice(["18446744073709551615", "18446744073709551616",
                              "-9223372036854775808", "-9223372036854775809",
                              "4503599627370495.0", "1e-400", "2.2250738585072014e-308"]),
        ]
        return r.choice(forms)()

    def string(self):
        r = self.rng
        parts = ['"']
        for _ in range(r.randint(0, 8)):
            kind = r.random()
            if kind < 0.4:
                parts.append(r.choice("abcXYZ019 _-/'"))
            elif kind < 0.6:
                parts.append(r.choice(['\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t"]))
            elif kind < 0.75:
                cp = r.choice([r.randint(0, 0x7F), r.randint(0x80, 0xD7FF),
                               r.randint(0xE000, 0xFFFF)])
                parts.append(f"\\u{cp:04{r.choice('xX')}}")
            elif kind < 0.85:
                cp = r.randint(0x10000, 0x10FFFF) - 0x10000
                parts.append(f"\\u{0xD800 + (cp >> 10):04x}\\u{0xDC00 + (cp & 0x3FF):04x}")
            elif kind < 0.97:
                parts.append(r.choice(["é", "中", "😀", "\u2028", "\x7f", "ß"]))
            else:
                parts.append(r.choice(["\\ud800", "\\udfff", "\\ud83d\\u0041"]))
        parts.append('"')
        return "".join(parts)

    def value(self, depth):
        r = self.rng
        roll = r.random()
        if depth <= 0 or roll < 0.45:
            literal = lambda: r.choice(["null", "true", "false"])  # noqa: E731
            return r.choice([self.number, self.string, literal])()
        if roll < 0.7:
            items = [self.ws() + self.value(depth - 1) + self.ws() for _ in range(r.randint(0, 5))]
            return "[" + ",".join(items) + "]" if items else "[" + self.ws() + "]"
        members = []
        for _ in range(r.randint(0, 5)):
            key = self.string() if r.random() < 0.8 else r.choice(['"a"', '"b"'])
            value = self.value(depth - 1)
            members.append(self.ws() + key + self.ws() + ":" + self.ws() + value + self.ws())
        return "{" + ",".join(members) + "}" if members else "{" + self.ws() + "}"

    def document(self):
        return (self.ws() + self.value(self.rng.randint(0, 6)) + self.ws()).encode("utf-8")

    def mutated(self, doc):
        r = self.rng
        data = bytearray(doc)
        interesting = b'[]{}:,"\\ntfelu.-+0123456789 \t\x00\x01\x1f\x7f\x80\xbf\xc3\xed\xf4\xff'
        for _ in range(r.randint(1, 3)):
            op = r.random()
            at = r.randint(0, len(data))
            if op < 0.3 and data:
                del data[min(at, len(data) - 1)]
            elif op < 0.6:
                data.insert(at, r.choice(interesting))
            elif op < 0.8 and data:
                data[min(at, len(data) - 1)] = r.choice(interesting)
            elif op < 0.9:
                del data[at:]
            else:
                data[at:at] = data[r.randint(0, len(data)):][:4]
        return bytes(data)


def corpus():
    gen = Generator(20240601)
    docs = [b"", b" ", b"NaN", b"-Infinity", b"Infinity", b"[NaN]", b"\xef\xbb\xbf{}", b"1e400",
            b"[1e-400]", b"-0", b'"\\ud800"', b'{"a":1,"a":2}', b"[" * 127 + b"]" * 127,
            b"[" * 128 + b"]" * 128, b'{"k":' * 127 + b"0" + b"}" * 127]
    valid = [gen.document() for _ in range(4000)]
    docs += valid
    docs += [gen.mutated(d) for d in valid for _ in range(4)]
    return docs


def run_driver(docs):
    payload = b"".join(struct.pack("<I", len(d)) + d for d in docs)
    done = subprocess.run([str(DRIVER)], input=payload, capture_output=True, timeout=600,
                          check=True)
    lines = done.stdout.decode("utf-8").split("\n")[:-1]  # U+2028 is no line break here
    assert len(lines) == len(docs)
    return [json.loads(line) for line in lines]


def depth_of(value):
    if isinstance(value, Members):
        return 1 + max((depth_of(v) for _, v in value), default=0)
    if isinstance(value, list):
        return 1 + max((depth_of(v) for v in value), default=0)
    return 0


def walk(value):
    yield value
    if isinstance(value, Members):
        for k, v in value:
            yield k
            yield from walk(v)
    elif isinstance(value, list):
        for v in value:
            yield from walk(v)


def beyond_double(value):
    for v in walk(value):
        if isinstance(v, float) and math.isinf(v):
            return True
        if isinstance(v, int) and not isinstance(v, bool) and abs(v) > 1.7976931348623157e308:
            return True
    return False


def has_lone_surrogate(value):
    return any(isinstance(v, str) and any(0xD800 <= ord(c) <= 0xDFFF for c in v)
               for v in walk(value))


def as_doubles(value):
    """Python's value as the engine keeps it: numbers as doubles, the last
    value of a repeated key."""
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        return float(value)
    if isinstance(value, Members):
        return {k: as_doubles(v) for k, v in value}
    return [as_doubles(v) for v in value]


def test_accept_and_refuse_agree_with_python():
    docs = corpus()
    results = run_driver(docs)
    counts = {"accepted": 0, "refused": 0, "depth": 0, "range": 0, "surrogate": 0}
    for doc, (as_value, skipped, as_tree, message, rewrite) in zip(docs, results):
        accepted, py_value = python_reading(doc)
        assert as_value == as_tree, doc
        if not accepted:
            counts["refused"] += 1
            assert not as_value and not skipped and not as_tree, doc
            continue
        counts["accepted"] += 1
        assert skipped, doc
        if as_value:
            assert json.loads(rewrite) == as_doubles(py_value), (doc, rewrite)
        elif message == "recursion limit exceeded":
            counts["depth"] += 1
            assert depth_of(py_value) >= 128, doc
        elif message == "number out of range":
            counts["range"] += 1
            assert beyond_double(py_value), doc
        else:
            counts["surrogate"] += 1
            assert message in SURROGATE_MESSAGES and has_lone_surrogate(py_value), (doc, message)
    assert counts["accepted"] > 3000 and counts["refused"] > 3000, counts
    assert counts["depth"] and counts["range"] and counts["surrogate"], counts
