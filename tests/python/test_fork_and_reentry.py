"""The once-per-process set-up that a process's first client and call do (the
transport, the runtime, the main thread's identity), seen from a forked child
and from Python code that the set-up itself runs.

A child forked while the parent's threads are inside that set-up exits at
once, and makes its own first client: it neither waits on nor tears down
what belongs to the parent. A child forked from a thread ends with its
only Python thread, whatever module its calls set up. A call made from inside the set-up, on the
thread doing it (an import hook of the user's), fails with RuntimeError
instead of waiting for itself, and the call that ran the hook goes on.

Each case runs in a fresh process against the file-service peer, whose
`slow/MS/` paths hold a reply.
"""
import base64
import json
import textwrap
import time

import pytest

from conftest import run_python
from scripted_peer import ScriptedServer, ensure_reply
from test_fs_module_clients import Peer


@pytest.fixture(scope="module")
def peer():
    p = Peer()
    yield p
    p.close()
    p.proc.stdout.close()


# A child's end as its parent sees it within 10 s: "exit N", or "hung" (it
# is killed then).
CHILD_END = """
import os, signal, time

def child_end(pid):
    deadline = time.monotonic() + 10
    while (done := os.waitpid(pid, os.WNOHANG))[0] == 0 and time.monotonic() < deadline:
        time.sleep(0.01)
    if done[0] == 0:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        return "hung"
    return f"exit {os.waitstatus_to_exitcode(done[1])}"
"""


# Each scenario runs in a process of its own, forked from a script that has
# imported the module but made no call: there, 12 threads start the
# process's first calls (replies held 300 ms) and the main thread forks 10 ms
# later. The child leaves through sys.exit (the interpreter's whole
# finalization, then the module's static destructors); its parent gives it
# 10 s. "held" keeps the first call inside the main thread's lookup for
# 200 ms (an import hook that sleeps), so that the other threads are
# certainly waiting on it at the fork; "timed" leaves the window to chance.
FORK_SCRIPT = """
import builtins, os, sys, threading, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
from quillbrook_sdk import quillbrook_client_py as u

def scenario(held):
    if held:
        real_import = builtins.__import__
        def slow_import(name, *args, **kwargs):
            if name == "_thread":
                time.sleep(0.2)
            return real_import(name, *args, **kwargs)
        builtins.__import__ = slow_import
    client = u.file_service_client_py.FileServiceClient(BASE)
    failures = []
    def call(i):
        try:
            assert client.get_directory_metadata(f"slow/300/t{i}").path == f"t{i}"
        except BaseException as e:
            failures.append(e)
    threads = [threading.Thread(target=call, args=(i,)) for i in range(12)]
    for t in threads:
        t.start()
    time.sleep(0.01)
    pid = os.fork()
    if pid == 0:
        sys.exit(0)
    outcome = "child " + child_end(pid)
    for t in threads:
        t.join()
    return outcome + (f", parent {failures!r}" if failures else "")

for held in SCENARIOS:
    pid = os.fork()
    if pid == 0:
        print(scenario(held), flush=True)
        os._exit(0)
    os.waitpid(pid, 0)
"""


def test_a_child_forked_during_the_first_calls_exits_at_once(peer):
    scenarios = [True] + [False] * 5
    code = f"BASE = {peer.base!r}\nSCENARIOS = {scenarios!r}\n" + CHILD_END + FORK_SCRIPT
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["child exit 0"] * len(scenarios), done.stderr


# Each trial forks a process that has imported the modules but made no client;
# there a thread makes the process's first client, a control-plane one, whose
# constructor sends its request detached from the interpreter, and the main
# thread forks 0-8 ms later, across the client's making. The child makes a
# client of its own and leaves through sys.exit; its alarm ends a child that
# waits on a set-up its parent's thread was in.
FIRST_CLIENT_SCRIPT = """
import os, signal, sys, threading, time, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
from quillbrook_sdk import quillbrook_client_py as u

def trial(delay):
    made = []
    maker = threading.Thread(
        target=lambda: made.append(u.quillbrook_control_plane_client_py.QuillbrookClient(CP)))
    maker.start()
    time.sleep(delay)
    pid = os.fork()
    if pid == 0:
        signal.alarm(5)
        u.file_service_client_py.FileServiceClient(FS)
        sys.exit(0)
    _, status = os.waitpid(pid, 0)
    maker.join()
    return f"child exit {os.waitstatus_to_exitcode(status)}, parent made {len(made)}"

for i in range(TRIALS):
    pid = os.fork()
    if pid == 0:
        print(trial(0.008 * i / (TRIALS - 1)), flush=True)
        os._exit(0)
    os.waitpid(pid, 0)
"""


def test_a_child_forked_while_a_thread_makes_the_first_client_makes_its_own(peer):
    cp_server = ScriptedServer()
    try:
        cp_server.set_default(ensure_reply())
        trials = 30
        code = (f"CP = {cp_server.url('/')!r}\nFS = {peer.base!r}\nTRIALS = {trials}\n"
                + FIRST_CLIENT_SCRIPT)
        done = run_python(code)
    finally:
        cp_server.close()
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["child exit 0, parent made 1"] * trials, done.stderr


# A thread forks; the child makes one plain call of a module and ends its
# only Python thread with sys.exit. Nothing of the module may keep the child
# alive then: its parent gives it 10 s, then kills it and says so. The
# children start from a process that has made no call.
LAST_THREAD_SCRIPT = """
import os, sys, threading, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
from quillbrook_sdk import quillbrook_client_py as u

CALLS = {
    "file service": lambda: u.file_service_client_py.FileServiceClient(FS)
        .get_directory_metadata("d"),
    "control plane": lambda: u.quillbrook_control_plane_client_py.QuillbrookClient(CP),
    "unity catalog": lambda: u.uc_client_py.UnityCatalogClient(UC).secret("s").delete(),
}

def fork_and_wait(call, outcome):
    pid = os.fork()
    if pid == 0:
        try:
            call()
        except BaseException:
            os._exit(3)
        sys.exit(0)
    outcome.append(child_end(pid))

for name, call in CALLS.items():
    outcome = []
    thread = threading.Thread(target=fork_and_wait, args=(call, outcome))
    thread.start()
    thread.join()
    print(name, *outcome, flush=True)
"""


def test_a_child_forked_from_a_thread_ends_with_its_last_python_thread(peer):
    server = ScriptedServer()
    try:
        server.set_default(ensure_reply())
        code = (f"FS = {peer.base!r}\nCP = {server.url('/')!r}\nUC = {server.url('/uc')!r}\n"
                + CHILD_END + LAST_THREAD_SCRIPT)
        done = run_python(code)
    finally:
        server.close()
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "file service exit 0", "control plane exit 0", "unity catalog exit 0"], done.stderr


def test_a_call_from_inside_the_first_calls_set_up_fails_and_the_first_goes_on(peer):
    peer.command("clear")
    code = textwrap.dedent(f"""
        import builtins, signal
        signal.alarm(20)   # a call waiting for itself ends the process here
        from quillbrook_sdk import quillbrook_client_py as u
        m = u.file_service_client_py
        client = m.FileServiceClient({peer.base!r})

        # CPython's import of a module by name goes through builtins.__import__:
        # the first call's lookup of the main thread runs this on its thread.
        real_import = builtins.__import__
        inner = []
        def hook(name, *args, **kwargs):
            if name == "_thread" and not inner:
                try:
                    client.get_directory_metadata("inner")
                    inner.append("returned")
                except BaseException as e:
                    inner.append(e)
            return real_import(name, *args, **kwargs)
        builtins.__import__ = hook
        outer = client.get_directory_metadata("outer").path
        builtins.__import__ = real_import
        [e] = inner
        print(type(e).__name__, e, sep=": ")
        print(outer, client.get_directory_metadata("after").path)
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    error, paths = done.stdout.splitlines()
    assert error.startswith("RuntimeError: deadlock detected: "), error
    assert paths == "outer after"
    # The refused call sent nothing.
    for _ in range(200):   # the last record may land just after the reply
        records = json.loads(peer.command("requests"))
        if len(records) >= 2:
            break
        time.sleep(0.01)
    sent = [peer.message("GetDirectoryMetadataRequest", base64.b64decode(r["body"])).path
            for r in records]
    assert sent == ["outer", "after"]
