"""The text primitives against independent oracles: CPython's Unicode database,
float repr, UTF-8 codec, uuid, base64 and HTTP status phrases, and Node's
Unicode property regexes and URLSearchParams. The native side is the
text_probe helper built with the native tests."""
import base64
import http
import json
import math
import pathlib
import random
import re
import shutil
import struct
import subprocess
import sys
import unicodedata
import uuid
from decimal import Decimal
from fractions import Fraction

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from conftest import BUILD_DIR

PROBE = BUILD_DIR / "tests" / "native" / "text" / "text_probe"
NOT_PRINTABLE = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}


def h(data):
    if isinstance(data, str):
        data = data.encode()
    return data.hex() or "-"


def unh(text):
    return b"" if text == "-" else bytes.fromhex(text)


def probe(lines):
    """Runs text_probe over the command lines; returns its output lines."""
    done = subprocess.run([str(PROBE)], input="\n".join(lines) + "\n", capture_output=True,
                          text=True, timeout=300, check=True)
    return done.stdout.splitlines()


def node(script, data):
    done = subprocess.run([shutil.which("node") or "node", "-e", script], input=json.dumps(data),
                          capture_output=True, text=True, timeout=300, check=True)
    return json.loads(done.stdout)


def ranges_to_set(rows, name):
    out = set()
    for row in rows:
        kind, lo, hi = row.split()
        if kind == name:
            out.update(range(int(lo), int(hi) + 1))
    return out


@pytest.fixture(scope="module")
def tables():
    rows = probe(["tables"])
    assert rows[-1] == "end"
    return ranges_to_set(rows[:-1], "np"), ranges_to_set(rows[:-1], "ge")


NODE_TABLES = r"""
const fs = require('fs');
if (process.versions.unicode !== '17.0') throw new Error('Node Unicode ' + process.versions.unicode);
const notPrintable = /^[\p{gc=Cc}\p{gc=Cf}\p{gc=Cs}\p{gc=Co}\p{gc=Cn}\p{gc=Zl}\p{gc=Zp}\p{gc=Zs}\p{Default_Ignorable_Code_Point}]$/u;
const extend = /^\p{Grapheme_Extend}$/u;
const ignorable = /^\p{Default_Ignorable_Code_Point}$/u;
const np = [], ge = [], di = [];
for (let cp = 0; cp <= 0x10FFFF; cp++) {
  const s = String.fromCodePoint(cp);
  if (cp !== 0x20 && notPrintable.test(s)) np.push(cp);
  if (extend.test(s)) ge.push(cp);
  if (ignorable.test(s)) di.push(cp);
}
process.stdout.write(JSON.stringify({np, ge, di}));
"""


@pytest.fixture(scope="module")
def node_tables():
    return node(NODE_TABLES, None)


def test_unicode_tables_equal_nodes_unicode_17_over_every_code_point(tables, node_tables):
    not_printable, extend = tables
    assert sorted(not_printable) == node_tables["np"]
    assert sorted(extend) == node_tables["ge"]


def test_unicode_tables_agree_with_cpythons_unicodedata(tables, node_tables):
    """CPython's database is one version older (16.0): every code point it
    knows must be classified alike; the ones it calls unassigned may be new.
    It has no Default_Ignorable_Code_Point: Node's stands in."""
    not_printable, extend = tables
    ignorable = set(node_tables["di"])
    assert unicodedata.unidata_version.split(".")[0] in ("16", "17")
    newly_assigned = 0
    for cp in range(0x110000):
        category = unicodedata.category(chr(cp))
        if category == "Cn":
            newly_assigned += cp not in not_printable
            continue
        expected = (category in NOT_PRINTABLE and cp != 0x20) or cp in ignorable
        assert (cp in not_printable) == expected, hex(cp)
        if category in ("Mn", "Me"):
            assert cp in extend, hex(cp)
    assert newly_assigned < 10000
    # Grapheme_Extend beyond the marks is the short Other_Grapheme_Extend list.
    others = [cp for cp in extend if unicodedata.category(chr(cp)) not in ("Mn", "Me")]
    assert 0x200C in others and len(others) < 200


UCD = pathlib.Path("/usr/share/unicode")
REPO = pathlib.Path(__file__).resolve().parents[2]


@pytest.mark.skipif(not (UCD / "UnicodeData.txt").exists(),
                    reason="Debian package unicode-data is not installed")
def test_committed_unicode_tables_are_the_generators_output(tmp_path):
    out = tmp_path / "unicode_tables.cpp"
    subprocess.run([sys.executable, str(REPO / "tools" / "unicode" / "gen_tables.py"), "--ucd", str(UCD),
                    "--output", str(out)], check=True, timeout=300)
    assert out.read_text() == (REPO / "src" / "platform" / "text" / "unicode_tables.cpp").read_text()


def default_ignorable_ranges():
    """The ranges of Default_Ignorable_Code_Point, as the character database lists them."""
    out = []
    for line in (UCD / "DerivedCoreProperties.txt").read_text(encoding="utf-8").splitlines():
        fields = [f.strip() for f in line.split("#", 1)[0].split(";")]
        if len(fields) >= 2 and fields[1] == "Default_Ignorable_Code_Point":
            lo, _, hi = fields[0].partition("..")
            out.append((int(lo, 16), int(hi or lo, 16)))
    return out


def test_debug_texts_escape_every_default_ignorable_character():
    """Fillers and selectors that show as nothing (Hangul fillers are letters
    by category) print escaped in the debug text of all three modules."""
    records = [lambda s: umbrella.quillbrook_control_plane_client_py.Call(name=s),
               lambda s: umbrella.file_service_client_py.DeleteFileRequest(path=s),
               lambda s: umbrella.uc_client_py.Catalog(name=s)]
    ranges = default_ignorable_ranges()
    assert {(0x115F, 0x1160), (0x3164, 0x3164), (0xFFA0, 0xFFA0), (0xE0001, 0xE0001)} <= set(ranges)
    for lo, hi in ranges:
        for cp in {lo, (lo + hi) // 2, hi}:
            for record in records:
                assert f'"a\\u{{{cp:x}}}b"' in repr(record(f"a{chr(cp)}b")), hex(cp)
    rows = probe([f"escape {h(chr(cp))}" for lo, hi in ranges for cp in range(lo, hi + 1)])
    assert all(unh(row).decode().startswith('"\\u{') for row in rows)


def test_debug_string_escapes_by_the_character_database(node_tables):
    """Escaping follows CPython's categories and Node's Grapheme_Extend and
    Default_Ignorable_Code_Point."""
    extend = set(node_tables["ge"]) | set(node_tables["di"])
    rng = random.Random(7)
    samples = ["", "plain", "quote\"back\\slash", "\t\r\n\0", "e\u0301", "\u00a0x\u2028",
               "\U0001F600\ufe0f", "\ue000", "\u0378", "'", "\u09be\u200c\U000E0041"]
    for _ in range(500):
        samples.append("".join(chr(rng.choice([rng.randrange(0x20, 0x7F), rng.randrange(0xA0, 0x3000),
                                               rng.randrange(0x1F000, 0x1FB00)]))
                               for _ in range(rng.randrange(1, 8))))
    samples = [s for s in samples if all(unicodedata.category(c) != "Cn" or c == "\u0378" for c in s)]
    assert len(samples) > 300

    def oracle(text):
        simple = {"\\": "\\\\", "\t": "\\t", "\r": "\\r", "\n": "\\n", "\0": "\\0", '"': '\\"'}
        out = ['"']
        for ch in text:
            cp = ord(ch)
            if ch in simple:
                out.append(simple[ch])
            elif (unicodedata.category(ch) in NOT_PRINTABLE and cp != 0x20) or cp in extend:
                out.append("\\u{%x}" % cp)
            else:
                out.append(ch)
        return "".join(out) + '"'

    rows = probe([f"escape {h(s)}" for s in samples])
    for sample, row in zip(samples, rows):
        assert unh(row).decode() == oracle(sample), ascii(sample)


def repr_as_debug(x):
    text = repr(x)
    if text in ("nan", "inf", "-inf"):
        return {"nan": "NaN"}.get(text, text)
    if "e" in text:
        mantissa, exponent = text.split("e")
        text = f"{mantissa}e{int(exponent)}"
    return text


def positional(decimal_text):
    """The shortest digits without an exponent ('1e+16' -> '10000000000000000')."""
    if decimal_text in ("nan", "inf", "-inf"):
        return {"nan": "NaN"}.get(decimal_text, decimal_text)
    return format(Decimal(decimal_text).normalize(), "f")


def repr_as_json(x):
    """google.protobuf.Value's layout from repr's digits: plain with a fraction
    digit for decimal exponents -5..15, else a signed exponent."""
    if not math.isfinite(x):
        return repr_as_debug(x)
    exponent = Decimal(repr(x)).adjusted()
    if x == 0 or -5 <= exponent <= 15:
        plain = positional(repr(x))
        return plain if "." in plain else plain + ".0"
    sign, digits, _ = Decimal(repr(x)).normalize().as_tuple()
    mantissa = str(digits[0]) + ("." + "".join(map(str, digits[1:])) if len(digits) > 1 else "")
    return ("-" if sign else "") + mantissa + ("e+" if exponent > 0 else "e-") + str(abs(exponent))


def test_f64_texts_use_the_shortest_digits_of_repr():
    rng = random.Random(11)
    values = [0.0, -0.0, 1.0, 0.1, 2.5, 1e16, 1e-4, 1e-5, 9.999999999999999e15, 5e-324, 1e300,
              math.inf, -math.inf, math.nan, 2.0 ** 53, 123456789012345680.0, 1 / 3, 1e15, 1e-6]
    for edge in (1e16, 1e-4, 1e-5):
        values += [math.nextafter(edge, 0), math.nextafter(edge, math.inf)]
    values += [struct.unpack("<d", rng.randbytes(8))[0] for _ in range(3000)]
    values += [round(rng.uniform(-1e6, 1e6), rng.randrange(0, 8)) for _ in range(1000)]
    values += [rng.uniform(0, 1) * 10.0 ** rng.randrange(-30, 30) for _ in range(1000)]
    rows = probe([f"f64 {struct.unpack('<Q', struct.pack('<d', v))[0]:016x}" for v in values])
    for value, row in zip(values, rows):
        debug, plain, point, as_json = row.split()
        assert debug == repr_as_debug(value), repr(value)
        assert as_json == repr_as_json(value), repr(value)
        assert plain == positional(repr(value)), repr(value)
        expected_point = plain + ".0" if math.isfinite(value) and "." not in plain else plain
        assert point == expected_point, repr(value)


def f32_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def f32_value(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def shortest_f32(bits):
    """The shortest decimal that rounds to the positive float32 `bits` (the
    closest one when several have that many digits), by exact rational
    arithmetic, as a Decimal."""
    value = Fraction(f32_value(bits))
    below = Fraction(f32_value(bits - 1)) if bits > 1 else Fraction(0)
    above = Fraction(f32_value(bits + 1)) if bits < 0x7F7FFFFF else 2 * value - below
    lo, hi = (below + value) / 2, (value + above) / 2
    even = bits % 2 == 0

    def rounds_back(d):
        return lo < d < hi or (even and d in (lo, hi))

    for digits in range(1, 10):
        exponent = math.floor(math.log10(value)) - digits + 1
        scale = Fraction(10) ** exponent
        floor = math.floor(value / scale)
        candidates = [c for c in (floor - 1, floor, floor + 1, floor + 2) if rounds_back(c * scale)]
        if candidates:
            best = min(candidates, key=lambda c: (abs(c * scale - value), c % 2))
            return Decimal(best).scaleb(exponent)
    raise AssertionError(hex(bits))


def test_f32_plain_text_is_the_shortest_decimal():
    rng = random.Random(13)
    values = [0.1, 0.2, 1.0, 15.0, 0.15234, 3.4028235e38, 1e-45, 1.1754944e-38]
    values += [0.1 + rng.random() * 0.1 * 2 ** rng.randrange(0, 8) for _ in range(1000)]
    bit_patterns = [f32_bits(v) for v in values]
    bit_patterns += [rng.randrange(1, 0x7F800000) for _ in range(3000)]
    rows = probe([f"f32 {bits:08x}" for bits in bit_patterns])
    for bits, row in zip(bit_patterns, rows):
        assert row == format(shortest_f32(bits).normalize(), "f"), (hex(bits), row)


def test_lossy_decoding_and_validation_match_cpythons_codec():
    rng = random.Random(17)
    fragments = [b"\x80", b"\xbf", b"\xc0\xaf", b"\xc2", b"\xe0\x80", b"\xe2\x82", b"\xed\xa0\x80",
              b"\xef\xbf\xbd", b"\xf0\x9f\x98", b"\xf4\x90\x80\x80", b"\xf5", b"\xff", b"a",
              "\u00e9".encode(), "\u20ac".encode(), "\U0001F600".encode()]
    samples = [b"", b"plain"] + [bytes(rng.randrange(256) for _ in range(rng.randrange(1, 12)))
                                 for _ in range(2000)]
    samples += [b"".join(rng.choice(fragments) for _ in range(rng.randrange(1, 6))) for _ in range(2000)]
    rows = probe([f"utf8 {h(s)}" for s in samples])
    for sample, row in zip(samples, rows):
        lossy, verdict, *error = row.split()
        assert unh(lossy) == sample.decode("utf-8", "replace").encode(), sample
        try:
            sample.decode("utf-8")
            assert verdict == "ok", sample
        except UnicodeDecodeError as e:
            length = "none" if e.reason == "unexpected end of data" else str(e.end - e.start)
            assert (verdict, error) == ("err", [str(e.start), length]), (sample, e.reason)


UUID_FORMS = re.compile(r"(?:urn:uuid:|\{(?=.*\}$))?(?:[0-9a-fA-F]{32}|[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}"
                        r"-[0-9a-fA-F]{12})\}?")


def is_our_form(text):
    if not UUID_FORMS.fullmatch(text):
        return False
    return text.startswith("{") == text.endswith("}")


def test_uuid_parsing_matches_python_uuid_on_its_forms():
    rng = random.Random(19)
    samples = []
    for _ in range(400):
        u = uuid.UUID(bytes=rng.randbytes(16))
        for text in (str(u), u.hex, "{%s}" % u, "{%s}" % u.hex, "urn:uuid:%s" % u, "urn:uuid:" + u.hex):
            text = "".join(c.upper() if rng.random() < 0.3 else c for c in text)
            samples.append(text)
            chars = list(text)
            position = rng.randrange(len(chars))
            mutation = rng.randrange(4)
            if mutation == 0:
                del chars[position]
            elif mutation == 1:
                chars.insert(position, rng.choice("0aF-{}:gz \u00e9"))
            elif mutation == 2:
                chars[position] = rng.choice("0aF-{}g")
            else:
                chars = list(rng.choice(["uuid:", "URN:UUID:", "{", "urn:", ""]) + text)
            samples.append("".join(chars))
    rows = probe([f"uuid {h(s)}" for s in samples])
    for sample, row in zip(samples, rows):
        try:
            expected = str(uuid.UUID(sample))
        except ValueError:
            expected = None
        verdict, value = row.split()
        if verdict == "ok":
            assert value == expected, sample
        else:
            assert expected is None or not is_our_form(sample), sample
            assert unh(value).decode().startswith(("invalid ", "failed to parse")), sample


def test_base64_matches_pythons_codec():
    rng = random.Random(23)
    data = [b"", b"f", b"fo", b"foo"] + [rng.randbytes(rng.randrange(0, 40)) for _ in range(500)]
    encoded = probe([f"b64e {h(d)}" for d in data])
    assert encoded == [base64.b64encode(d).decode() for d in data]

    texts = []
    for d in data:
        standard = base64.b64encode(d).decode()
        texts += [standard, standard.rstrip("="), base64.urlsafe_b64encode(d).decode().rstrip("=")]
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    texts += ["".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 14))) for _ in range(500)]
    rows = probe([f"b64d {h(t)}" for t in texts])
    for text, row in zip(texts, rows):
        verdict, value = row.split()
        if len(text) % 4 == 1:
            assert (verdict, unh(value)) == ("err", f"Invalid input length: {len(text)}".encode())
            continue
        altchars = b"-_" if ("-" in text or "_" in text) else None
        expected = base64.b64decode(text + "=" * (-len(text) % 4), altchars=altchars, validate=True)
        assert (verdict, unh(value)) == ("ok", expected), text


def test_status_texts_follow_the_registry_as_python_knows_it():
    codes = list(range(0, 1000))
    rows = probe([f"status {code}" for code in codes])
    for code, row in zip(codes, rows):
        try:
            phrase = http.HTTPStatus(code).phrase if code != 418 else None
        except ValueError:
            phrase = None
        assert unh(row).decode() == f"{code} {phrase or '<unknown status code>'}"


NODE_FORM = r"""
const fs = require('fs');
const cases = JSON.parse(fs.readFileSync(0, 'utf8'));
process.stdout.write(JSON.stringify(cases.map(pairs => new URLSearchParams(pairs).toString())));
"""


def random_text(rng, size):
    pool = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~aZ09\t\n\u00e9\u00a0\u20ac\U0001F600\ufeff"
    return "".join(rng.choice(pool) if rng.random() < 0.7 else chr(rng.randrange(0x20, 0xD7FF))
                   for _ in range(size))


def test_form_encoding_matches_urlsearchparams():
    rng = random.Random(29)
    cases = [[["page_size", "10"], ["page_token", "a b+c&d"]], [["", ""]]]
    cases += [[[random_text(rng, rng.randrange(0, 6)), random_text(rng, rng.randrange(0, 12))]
               for _ in range(rng.randrange(1, 4))] for _ in range(1000)]
    expected = node(NODE_FORM, cases)
    rows = probe(["form " + " ".join(h(t) for pair in pairs for t in pair) for pairs in cases])
    assert [unh(row).decode() for row in rows] == expected
