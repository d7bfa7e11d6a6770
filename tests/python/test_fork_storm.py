"""A storm of forks from a signal handler never makes a request go out twice.

A kernel timer's SIGALRM handler forks whenever it finds the main thread
inside a call, and the parent arms the timer again 20-100 ms later. The main
thread makes slow calls of all three modules one after another (the head
late, the body trickled, two 503s before the reply, an upload, a download),
while other threads make calls too; or it shares one file-service client
with 40 threads, so that it waits for a connection. The server counts the
attempts of every request. Each child reports its in-flight call, which
fails at once with the fork's words (the call was the parent's) or returns
a reply that was complete before the fork, and leaves through sys.exit.

The handler forks only while the main thread is marked calling, and the
mark is set on the instruction before the call: CPython answers pending
signals at a call's end and at loops and function entries, not between the
two, so a fork the handler makes falls inside the module's call (or at the
check that ends it, when the reply is complete).

STORM_SECONDS sets each variant's length (a few seconds unless set).
"""
import json
import os
import pathlib
import subprocess
import sys
import urllib.request

import pytest

from conftest import run_python
from test_fork_and_reentry import CHILD_END

PEERS = pathlib.Path(__file__).parents[1] / "peers"
SECONDS = float(os.environ.get("STORM_SECONDS", "4"))

STORM = """
import functools, json, os, random, signal, sys, threading, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
from quillbrook_sdk import quillbrook_client_py as u

PARENT = os.getpid()
uc = u.uc_client_py.UnityCatalogClient(BASE + "/api/2.1/unity-catalog")
fs = u.file_service_client_py.FileServiceClient(BASE)
cp = u.quillbrook_control_plane_client_py.QuillbrookClient(BASE, workspace=f"s{PARENT}")
UPLOAD = bytes(200 << 10)

def call_of(kind, name):
    # A callable of no arguments: the main thread enters the module's code
    # straight from the instruction after the one that marks it calling.
    module, _, mode = kind.partition(" ")
    name = f"s{PARENT}-{name}~{mode}~"   # no two runs ask the same
    if module == "uc":
        return uc.catalog(name).get
    if module == "cp":
        return functools.partial(cp.get_run, name)
    if module == "fs-meta":
        return functools.partial(fs.get_file_metadata, name)
    if module == "fs-upload":
        return functools.partial(fs.upload_file, name, UPLOAD)
    return functools.partial(fs.download_file, name)

if VARIANT == "mixed":
    MAIN = ["uc delay", "uc trickle", "uc retry", "cp delay", "cp trickle", "cp retry",
            "fs-meta delay", "fs-meta trickle", "fs-meta retry", "fs-upload delay",
            "fs-upload retry", "fs-download trickle", "fs-download retry"]
    OTHERS = [["uc plain", "cp plain", "fs-meta plain", "fs-upload plain", "cp delay",
               "fs-download plain"]] * 15
else:
    MAIN = ["fs-meta plain", "fs-meta retry", "fs-upload plain", "fs-download plain"]
    OTHERS = [["fs-meta delay"]] * 40

end = time.monotonic() + SECONDS
calling = False
forked_at = None
children = []
failures = []

def fork_when_calling(signum, frame):
    global forked_at
    if calling:
        pid = os.fork()
        if pid == 0:
            forked_at = time.monotonic()
            return
        children.append(pid)
    signal.setitimer(signal.ITIMER_REAL, random.uniform(0.02, 0.1))

def others(k, kinds):
    n = 0
    while time.monotonic() < end:
        n += 1
        kind = kinds[n % len(kinds)]
        try:
            call_of(kind, f"t{k}-{n}")()
        except Exception as e:
            failures.append(f"{kind}: {type(e).__name__}: {e}")

threads = [threading.Thread(target=others, args=(k, kinds)) for k, kinds in enumerate(OTHERS)]
for t in threads:
    t.start()
signal.signal(signal.SIGALRM, fork_when_calling)
signal.setitimer(signal.ITIMER_REAL, 0.05)
n = 0
while time.monotonic() < end:
    n += 1
    kind = MAIN[n % len(MAIN)]
    call = call_of(kind, f"m{n}")
    calling = True
    try:
        call()
        outcome = "served"
    except BaseException as e:
        outcome = f"{type(e).__name__}: {e}"
    calling = False
    if forked_at is not None:
        after = time.monotonic() - forked_at
        os.write(1, (json.dumps({"kind": kind, "outcome": outcome, "after": after}) + "\\n").encode())
        sys.exit(0)
    if outcome != "served":
        failures.append(f"{kind}: {outcome}")
signal.setitimer(signal.ITIMER_REAL, 0)
for t in threads:
    t.join()
print(json.dumps({"forks": len(children), "ends": [child_end(pid) for pid in children],
                  "failures": failures}), flush=True)
"""


@pytest.fixture
def server():
    """A server of the test's own, so that its counts are the test's alone."""
    proc = subprocess.Popen([sys.executable, str(PEERS / "storm_server.py")],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = json.loads(proc.stdout.readline())["port"]
    yield f"http://127.0.0.1:{port}"
    proc.stdin.close()
    proc.wait(timeout=10)


@pytest.mark.parametrize("variant", ["mixed", "waiting for a connection"])
def test_no_request_goes_out_twice_under_a_storm_of_forks(server, variant):
    code = (f"BASE = {server!r}\nVARIANT = {variant!r}\nSECONDS = {SECONDS}\n" + CHILD_END
            + STORM)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    *children, parent = [json.loads(line) for line in done.stdout.splitlines()]
    assert parent["failures"] == [], parent["failures"]
    assert parent["forks"] >= 5
    assert parent["ends"] == ["exit 0"] * parent["forks"]
    assert len(children) == parent["forks"]
    served = sum(child["outcome"] == "served" for child in children)
    print(f"{variant}: {len(children)} forks, {served} served in the child, the slowest "
          f"child's call ended {max([c['after'] for c in children] + [0]):.3f} s after its fork")
    for child in children:
        if child["outcome"] != "served":
            assert "before this process was forked" in child["outcome"], child
            assert child["after"] < 1, child
    with urllib.request.urlopen(server + "/__attempts") as r:
        attempts = json.load(r)
    over = [a for a in attempts if a["attempts"] > a["allowed"]]
    assert over == [], over
