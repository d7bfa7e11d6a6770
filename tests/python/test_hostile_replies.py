"""Replies built to hurt cost what their size says: what one reply decodes to is
held within the decoded-reply budget (1 GiB), and a reply past it fails with the
module's own error, naming the limit, with what was decoded freed. An error
reply costs no more than reading it: its text keeps the start of the body,
as an error keeps the start of any text the server chose.

Each case runs in a fresh interpreter, so that the peak RSS measured is its own.
"""
import base64
import json
import os
import struct
import subprocess
import sys
import textwrap

import pytest

from scripted_peer import ScriptedServerProcess, ensure_reply

GIB_KIB = 1 << 20
# ASan's shadow memory and quarantine (freed blocks held back) blur both figures.
UNDER_ASAN = "libasan" in os.environ.get("LD_PRELOAD", "")

CHILD = textwrap.dedent("""
    import json, sys
    from quillbrook_sdk.quillbrook_client_py import file_service_client_py as fs
    from quillbrook_sdk.quillbrook_client_py import quillbrook_control_plane_client_py as cp
    from quillbrook_sdk.quillbrook_client_py import uc_client_py as uc

    def status_kib(field):
        with open("/proc/self/status") as f:
            return next(int(l.split()[1]) for l in f if l.startswith(field))

    def rss_kib():
        return status_kib("VmRSS:")

    # The peak of this process's own memory: getrusage's peak would start at
    # the RSS of the parent (pytest) when it forked this process.
    def peak_kib():
        return status_kib("VmHWM:")

    base = sys.argv[1]
    calls = {
        "uc": lambda: uc.UnityCatalogClient(base + "/api/2.1/unity-catalog").list_catalogs(),
        "fs": lambda: fs.FileServiceClient(base).list_directory_stream("/d"),
        "cp": lambda: cp.QuillbrookClient(base),
        "cp list": lambda: cp.QuillbrookClient(base).list_runs(),
    }
    peak, rss = peak_kib(), rss_kib()
    text = ""
    try:
        calls[sys.argv[2]]()
        outcome = "no error"
    except Exception as e:
        text = str(e)
        outcome = f"{type(e).__name__}: {text.splitlines()[0]}"
    print(json.dumps({"peak": peak_kib() - peak, "held": rss_kib() - rss, "outcome": outcome,
                      "length": len(text), "cuts": text.count(" more bytes)")}))
""")


def run_child(reply, call, first=()):
    with ScriptedServerProcess() as server:
        server.script(list(first))
        server.set_default(reply)
        done = subprocess.run([sys.executable, "-c", CHILD, server.url("").rstrip("/"), call],
                              capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def empty_items():
    # 3,000,000 empty records: 9 MB of JSON, gigabytes of records.
    return {"status": 200, "headers": [["content-type", "application/json"]],
            "body": '{"catalogs":[' + ",".join(["{}"] * 3_000_000) + "]}"}


def unknown_fields_stream():
    # 60 messages of 500,000 unknown varint fields, two bytes each.
    message = b"\x78\x00" * 500_000
    end = b"{}"
    body = (struct.pack(">BI", 0, len(message)) + message) * 60
    body += struct.pack(">BI", 2, len(end)) + end
    return {"status": 200, "headers": [["content-type", "application/connect+proto"]],
            "body_b64": base64.b64encode(body).decode()}


@pytest.mark.parametrize("call, reply, error", [
    ("uc", empty_items, "GenericError: Malformed response: the decoded reply would take "
                        "more than its memory limit of 1 GiB"),
    ("fs", unknown_fields_stream, "FileServiceError: Files service request failed: "
                                  "resource_exhausted: failed to decode response: the decoded "
                                  "reply would take more than its memory limit of 1 GiB"),
])
def test_a_reply_past_the_budget_fails_within_it(call, reply, error):
    got = run_child(reply(), call)
    assert got["outcome"].startswith(error), got["outcome"]
    if not UNDER_ASAN:
        assert got["peak"] <= 1.25 * GIB_KIB, got
        assert got["held"] <= 64 << 10, got  # what was decoded is freed



@pytest.mark.parametrize("call, error", [
    ("uc", "NotFoundError: Resource not found: Object not found: Client error with status 404"),
    ("cp", "ControlPlaneError: HTTP client error: Object not found: Client error with status 404"),
    ("fs", "FileServiceError: Files service request failed: unavailable: request failed: "
           "Object not found: Client error with status 404"),
])
def test_an_error_reply_costs_no_more_than_its_read(call, error):
    # 256 MiB of bytes that are no UTF-8: each would be a three-byte U+FFFD.
    mib = 1 << 20
    reply = {"status": 404, "body_b64": base64.b64encode(b"\xff" * mib).decode(), "repeat": 256}
    got = run_child(reply, call)
    assert got["outcome"].startswith(error), got["outcome"][:200]
    # The text keeps the body's first MiB and says how much it left out.
    assert got["outcome"].endswith("\ufffd... (267386880 more bytes)"), got["outcome"][-200:]
    assert len(got["outcome"]) < 2 * mib
    if not UNDER_ASAN:
        assert got["peak"] <= 1.25 * GIB_KIB, got  # the reply cap plus the decoded budget
        assert got["held"] <= 64 << 10, got  # nothing of the body outlives the error


@pytest.mark.parametrize("call, first, items, token_key", [
    ("uc", [], "catalogs", "next_page_token"),
    ("cp list", [ensure_reply()], "runs", "nextPageToken"),
])
def test_a_huge_page_token_gives_an_error_of_a_few_mib(call, first, items, token_key):
    # The page after a 50 MB token cannot be asked for (libcurl takes no such
    # URL): the error names that URL, cut, wherever the module shows it.
    mib = 1 << 20
    reply = {"status": 200, "headers": [["content-type", "application/json"]],
             "body": json.dumps({items: [], token_key: "t" * 50_000_000})}
    got = run_child(reply, call, first)
    assert "page_token=tttt" in got["outcome"], got["outcome"][:300]
    assert got["cuts"] >= 1 and got["length"] <= 4 * mib, got["length"]
    if not UNDER_ASAN:
        assert got["peak"] <= 1.25 * GIB_KIB, got  # the reply cap plus the decoded budget
