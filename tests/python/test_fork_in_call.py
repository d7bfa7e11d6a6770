"""A signal handler that a call's wait runs (the call polls the interpreter
while it waits) may fork and return in both processes. The child's call
fails at once, leaving the parent's connection, handles and wait alone, and
the child's next call works on its own connections; the parent's call goes
on and gets its reply. The fork comes from a kernel timer's SIGALRM, while
the call waits in C for the server: for the head, for the body, or in a
pause between retries."""
import base64
import json
import textwrap

import pytest

from conftest import run_python
from scripted_peer import ensure_reply, json_reply, ScriptedServer
from test_fork_and_reentry import CHILD_END

UC_BODY = json.dumps({"name": "c"})
FS_BODY = "\x78\x00" * 3   # three unknown varint fields: an empty reply to the client


def reply(module, **extra):
    """A 200 that the module's call accepts."""
    if module == "fs":
        return {"status": 200, "headers": [["content-type", "application/proto"]],
                "body": FS_BODY, **extra}
    if module == "uc":
        return json_reply({"name": "c"}, **extra)
    return ensure_reply() | extra


def script(module, wait):
    """What the server answers first: a reply that comes after 0.6 s (its head,
    or its body a byte at a time once the head is sent), or 503s that the
    call retries after pauses (0.1 s, then longer) before the 200."""
    if wait == "head":
        return [reply(module, delay=0.6)]
    if wait == "body":
        length = len(reply(module)["body"])
        return [reply(module, interval=0.6 / length)]
    return [{"status": 503}] * 4


# The call the process makes first, during which the handler forks, and the
# child's next call.
TRIAL = """
import json, os, signal, sys, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork() in a handler
from quillbrook_sdk import quillbrook_client_py as u

calls = {
    "uc": lambda: u.uc_client_py.UnityCatalogClient(BASE + "/api/2.1/unity-catalog")
                   .catalog("c").get(),
    "fs": lambda: u.file_service_client_py.FileServiceClient(BASE).delete_file("f"),
    "cp": lambda: u.quillbrook_control_plane_client_py.QuillbrookClient(BASE),
}

def outcome(call):
    try:
        call()
        return "served"
    except BaseException as e:
        return f"{type(e).__name__}: {e}"

forks = []
def fork(signum, frame):
    forks.append((os.fork(), time.monotonic()))
signal.signal(signal.SIGALRM, fork)
start = time.monotonic()
signal.setitimer(signal.ITIMER_REAL, FORK_AT)
first = outcome(calls[MODULE])
[(pid, forked_at)] = forks
if pid == 0:
    failed_after = time.monotonic() - forked_at
    print(json.dumps({"child": first, "failed_after": failed_after,
                      "next": outcome(calls[MODULE])}), flush=True)
    os._exit(0)
took = time.monotonic() - start
print(json.dumps({"parent": first, "took": took, "child": child_end(pid)}), flush=True)
"""


@pytest.fixture(scope="module")
def server():
    s = ScriptedServer()
    yield s
    s.close()


@pytest.mark.parametrize("module", ["fs", "cp", "uc"])
@pytest.mark.parametrize("wait, fork_at", [("head", 0.2), ("head", 0.45), ("body", 0.3),
                                           ("pause", 0.2)])
def test_the_child_of_a_handler_fails_at_once_and_the_parent_is_served(server, module, wait,
                                                                       fork_at):
    server.clear()
    server.script(script(module, wait))
    server.set_default(reply(module))
    code = f"BASE = {server.url('').rstrip('/')!r}\nMODULE = {module!r}\nFORK_AT = {fork_at}\n"
    done = run_python(code + CHILD_END + TRIAL)
    assert done.returncode == 0, done.stderr
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    assert len(lines) == 2, done.stdout + done.stderr
    child, parent = lines
    assert parent["parent"] == "served"
    assert parent["took"] < 5
    assert parent["child"] == "exit 0"
    assert "before this process was forked" in child["child"], child
    assert child["failed_after"] < 1
    if module == "uc":
        # The module refuses every call of a process forked after its first.
        assert child["next"].startswith("PanicException: "), child
    else:
        assert child["next"] == "served", child


# A fork before the call's work starts: from Python code that the
# conversion of an argument runs (an `__index__`), or from the signal
# check that answers the signals pending when the work would start (the
# timer fires while a large upload's data is converted). Either way the
# call was the parent's from its first instant: the child sends nothing.
START_TRIAL = """
import json, os, signal, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork() in a handler
from quillbrook_sdk import quillbrook_client_py as u

forks = []
def fork(*_):
    forks.append((os.fork(), time.monotonic()))

class Forking:
    def __index__(self):
        fork()
        return 10

def upload_at_the_signal_check():
    global started
    signal.signal(signal.SIGALRM, fork)
    data = [7] * (1 << 20)   # converted a byte at a time: some milliseconds
    started = time.monotonic()
    signal.setitimer(signal.ITIMER_REAL, 0.0002)
    client.upload_file("f", data)

fsm = u.file_service_client_py
client, call = {
    "fs index": lambda: (fsm.FileServiceClient(BASE),
                         lambda: client.download_file("f", offset=Forking())),
    "fs signal check": lambda: (fsm.FileServiceClient(BASE), upload_at_the_signal_check),
    "cp index": lambda: (u.quillbrook_control_plane_client_py.QuillbrookClient(BASE),
                         lambda: client.list_runs(page_size=Forking())),
    "uc index": lambda: (u.uc_client_py.UnityCatalogClient(BASE + "/api").catalog("c"),
                         lambda: client.list_schemas(max_results=Forking())),
}[CASE]()

started = time.monotonic()
try:
    call()
    first = "served"
except BaseException as e:
    first = f"{type(e).__name__}: {e}"
[(pid, forked_at)] = forks
if pid == 0:
    print(json.dumps({"child": first}), flush=True)
    os._exit(0)
print(json.dumps({"parent": first, "child": child_end(pid), "forked after": forked_at - started}),
      flush=True)
"""

# One empty message, then the end of the stream: a reply to an upload and a download.
FS_STREAM = base64.b64encode(b"\x00\x00\x00\x00\x00" + b"\x02\x00\x00\x00\x02{}").decode()


@pytest.mark.parametrize("case", ["fs index", "fs signal check", "cp index", "uc index"])
def test_a_fork_before_the_work_starts_leaves_the_whole_call_to_the_parent(server, case):
    server.clear()
    if case.startswith("fs"):
        server.set_default({"status": 200, "body_b64": FS_STREAM,
                            "headers": [["content-type", "application/connect+proto"]]})
    elif case == "uc index":
        server.set_default(json_reply({"schemas": []}))
    else:
        server.set_default(ensure_reply())
    code = f"BASE = {server.url('').rstrip('/')!r}\nCASE = {case!r}\n"
    done = run_python(code + CHILD_END + START_TRIAL)
    assert done.returncode == 0, done.stderr
    child, parent = [json.loads(line) for line in done.stdout.splitlines()]
    # Before the call's first poll (due 0.1 s into it): not in a wait of its work.
    assert parent.pop("forked after") < 0.1
    assert parent == {"parent": "served", "child": "exit 0"}
    assert "before this process was forked" in child["child"], child
    sent = [r["path"] for r in server.requests() if r["path"] != "/v1/workspaces:ensure"]
    assert len(sent) == 1, sent
