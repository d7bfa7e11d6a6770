"""The URL layer against Node's URL and URLSearchParams on a generated corpus
of bases, references, paths and query pairs. Node's URL is itself built on
ada, so this checks what our layer adds: joining, setting paths, trailing
slashes, query appending, path confinement, and that every refusal gets a
reason from a step of the URL Standard rather than the fallback."""
import itertools
import json
import random
import shutil
import subprocess
import urllib.parse

import pytest

from conftest import BUILD_DIR

PROBE = BUILD_DIR / "tests" / "native" / "url" / "url_probe"


def h(text):
    return text.encode().hex() or "-"


def unh(text):
    return "" if text == "-" else bytes.fromhex(text).decode()


def probe(lines):
    done = subprocess.run([str(PROBE)], input="\n".join(lines) + "\n", capture_output=True,
                          text=True, timeout=300, check=True)
    return done.stdout.splitlines()


NODE_URL = r"""
const fs = require('fs');
const cases = JSON.parse(fs.readFileSync(0, 'utf8'));
const out = cases.map(c => {
  try {
    switch (c.op) {
      case 'parse': return new URL(c.input).href;
      case 'join': return new URL(c.ref, c.base).href;
      case 'setpath': { const u = new URL(c.url); u.pathname = c.path; return u.href; }
      case 'slash': {
        const u = new URL(c.url);
        if (!u.pathname.endsWith('/')) u.pathname = u.pathname + '/';
        return u.href;
      }
      case 'query': {
        const u = new URL(c.url);
        const old = u.search.slice(1);
        const pairs = new URLSearchParams(c.pairs).toString();
        u.search = '?' + (old ? old + '&' + pairs : pairs);
        return u.href;
      }
      case 'lastsegment': {
        const u = new URL(c.ref, c.base);
        const segments = u.pathname.split('/');
        return JSON.stringify([segments.length, decodeURIComponent(segments[segments.length - 1]),
                               u.search, u.hash]);
      }
    }
  } catch (e) { return null; }
  return null;
});
process.stdout.write(JSON.stringify(out));
"""


def node(cases):
    done = subprocess.run([shutil.which("node") or "node", "-e", NODE_URL], input=json.dumps(cases),
                          capture_output=True, text=True, timeout=300, check=True)
    return json.loads(done.stdout)


BASES = [
    "https://example.com/", "https://example.com/api", "https://example.com/api/",
    "http://h:8080/a/b?x=1#f", "https://user:pw@h/", "file:///tmp/dir/", "file:///C:/x/",
    "file://host/share/", "foo://h/a/", "foo:/a/b", "foo:opaque", "mailto:a@b", "data:text/plain,x",
    "ws://h/", "s3://bucket/key", "uc:///Volumes/a/b/c", "http://[::1]:1/", "http://127.0.0.1/",
    "https://xn--caf-dma.example/", "https://h/api/2.1/unity-catalog/",
]

REFERENCES = [
    "", ".", "..", "./a", "../a", "a/../../b", "a", "a b", "a?b", "a#b", "?q", "#f", "//h2",
    "//h2:99", "//h2:99999", "//u@", "//u@h", "//:1", "//[::1]", "//[::1", "//[1::2::3]", "\\\\h",
    "/\\h", "\\/h", "/a", "//a<b", "//a%25b", "//xn--", "//%FF", "//1.2.3.256", "//0x7f.1",
    "//a..b", "http:", "http:x", "http://x", "http:\\\\x", "https:x", "file:x", "file://h/x",
    "file://C:/x", "file:C|/x", "C|/x", "/C:/x", "foo:x", "foo://x", "foo://:1", "foo://x:y",
    "mailto:x", "javascript:alert(1)", "%2e%2e/x", ".%2E/x", "a/%2e/b", "a\tb", "a\nb", " a ",
    "\u00e9", "\u00ad", "//\u00e9.com", "//\u00df.de", "//\u2603.net", "//a\u200db", "data:,x",
    "ws://h", "HTTP://H/A", "http://h:0080/", "http://h:65535", "http://h:65536", "x:", "1x:y",
    "+x:y", "//h/a?b#c", "?a=1&b=2", "a&b=c", "v1/workspaces:ensure", "catalogs/main",
    "workspace/x/runs", "//h:8o", "//h:-1", "http://[::ffff:1.2.3.4]/", "http://[::1.2.3]/",
    "//0x100000000", "//1.2.3.4.5", "//h/%zz", "//%41.com", "//a%2Eb", "//A<B", "//a b",
    "sc://\u00e9/", "sc://a<b/", "sc://[/", "http://u:p@/", "http://u@:1/", "file://[/",
    "file://a|b/", "file://h:80/", "file:////h/x", "//h\\x", "\\\\h:9x",
]

HOSTS = ["h", "H.Example", "a<b", "a b", "xn--", "\u00e9", "1.2.3.4", "1.2.3.256", "0x7f", "[::1]",
         "[::1", "[g::]", "", "a%20b", "%41", "\u00ad", "a..b", "09", "a.0x", "\u200d", "[::1]:80",
         "a@b", "C:", "c|", "localhost", "a\tb", "%zz", "xn--caf-dma", "\uff21", "a^b", "a|b",
         "[::1]x", "0x100000000", "1.2.3.4.", "1..2", "\u2488"]
PORTS = ["", ":", ":80", ":65535", ":65536", ":x", ":8o", ":0"]
SCHEMES = ["", "http:", "https:", "file:", "foo:", "ws:", "mailto:", "HTTP:", "ftp:"]
SLASHES = ["//", "/", "", "\\\\", "///", "/\\"]
TAILS = ["", "/", "/a/./b/../c", "?q=1", "#f", "/p?q#f", "/%2e%2E/x", "/a b"]


def generated_references(count):
    rng = random.Random(31)
    for _ in range(count):
        userinfo = rng.choice(["", "", "u@", "u:p@", "@", "a@b@"])
        text = (rng.choice(SCHEMES) + rng.choice(SLASHES) + userinfo + rng.choice(HOSTS)
                + rng.choice(PORTS) + rng.choice(TAILS))
        if rng.random() < 0.1:
            text = text.upper()
        if rng.random() < 0.1:
            position = rng.randrange(len(text) + 1)
            text = text[:position] + rng.choice("\t\n \x01") + text[position:]
        yield text


def compare(cases, lines):
    """Runs both sides; returns the (case, ours, node's) triples, with our
    failures as ('err', text, found)."""
    expected = node(cases)
    rows = probe(lines)
    out = []
    for case, row, theirs in zip(cases, rows, expected, strict=True):
        verdict, *rest = row.split()
        ours = unh(rest[0]) if verdict == "ok" else ("err", unh(rest[0]), rest[1] == "1")
        out.append((case, ours, theirs))
    return out


def check(results):
    failures_seen = set()
    for case, ours, theirs in results:
        if theirs is None:
            assert isinstance(ours, tuple), (case, ours)
            _, text, found = ours
            assert found, (case, text)
            failures_seen.add(text)
        else:
            assert ours == theirs, case
    return failures_seen


@pytest.fixture(scope="module")
def references():
    return REFERENCES + list(generated_references(10000))


def test_parse_agrees_with_node(references):
    inputs = BASES + references
    results = compare([{"op": "parse", "input": i} for i in inputs], [f"parse {h(i)}" for i in inputs])
    seen = check(results)
    assert seen >= {"relative URL without a base", "empty host", "invalid port number",
                    "invalid IPv4 address", "invalid IPv6 address", "invalid domain character",
                    "invalid international domain name"}


def test_join_agrees_with_node(references):
    pairs = list(itertools.product(BASES, REFERENCES)) + [
        (random.Random(i).choice(BASES), r) for i, r in enumerate(references[len(REFERENCES):])]
    results = compare([{"op": "join", "base": b, "ref": r} for b, r in pairs],
                      [f"join {h(b)} {h(r)}" for b, r in pairs])
    seen = check(results)
    assert "relative URL with a cannot-be-a-base base" in seen


def test_path_setter_and_trailing_slash_agree_with_node():
    paths = ["", "/", "a", "/a b", "/a/../b", "x?y#z", "\\a\\b", "/%2e/c", "//x", "/\u00e9"]
    cases, lines = [], []
    for base in BASES:
        cases.append({"op": "slash", "url": base})
        lines.append(f"slash {h(base)}")
        for path in paths:
            cases.append({"op": "setpath", "url": base, "path": path})
            lines.append(f"setpath {h(base)} {h(path)}")
    check(compare(cases, lines))


def test_query_pairs_agree_with_urlsearchparams():
    rng = random.Random(37)
    pool = " +&=?#%/\\'\"<>~*-._!\u00e9\u20ac\U0001F600aZ09\t"
    cases, lines = [], []
    for base in BASES + ["https://h/x?", "https://h/x??a", "https://h/x?a=b#f"]:
        for _ in range(20):
            pairs = [["".join(rng.choice(pool) for _ in range(rng.randrange(0, 5))),
                      "".join(rng.choice(pool) for _ in range(rng.randrange(0, 8)))]
                     for _ in range(rng.randrange(1, 4))]
            cases.append({"op": "query", "url": base, "pairs": pairs})
            lines.append(f"query {h(base)} " + " ".join(h(t) for pair in pairs for t in pair))
    check(compare(cases, lines))
    # And the form encoding by a third implementation of the same serializer.
    for case, line in zip(cases[:50], lines[:50]):
        encoded = urllib.parse.urlencode([tuple(pair) for pair in case["pairs"]],
                                         quote_via=urllib.parse.quote_plus, safe="*")
        assert unh(probe([line])[0].split()[1]).endswith(encoded.replace("~", "%7E")), case


def test_path_segments_stay_in_their_segment():
    """An encoded argument decodes back to itself as the last segment of the
    joined path, with no query or fragment ("%" included: a name is never
    pre-encoded text); dot segments are refused."""
    rng = random.Random(41)
    pool = "./\\?#%2eE a\t\n\u00e9\x01"
    arguments = [".", "..", "%2e", "%2E%2e", ".%2e", "...", "a/b", "a\\b", "a?b", "a#b", " ", ""]
    arguments += ["".join(rng.choice(pool) for _ in range(rng.randrange(1, 6))) for _ in range(2000)]
    base = "https://h/api/2.1/unity-catalog/"
    rows = probe([f"segment {h(a)}" for a in arguments])
    cases, kept = [], []
    for argument, row in zip(arguments, rows):
        verdict, value = row.split()
        dot = argument.lower() in (".", "..", "%2e", ".%2e", "%2e.", "%2e%2e")
        assert (verdict == "err") == dot, argument
        if verdict == "ok":
            cases.append({"op": "lastsegment", "base": base, "ref": "catalogs/" + unh(value)})
            kept.append(argument)
    for argument, result in zip(kept, node(cases), strict=True):
        count, last, search, fragment = json.loads(result)
        assert (count, last, search, fragment) == (6, argument, "", ""), repr(argument)
