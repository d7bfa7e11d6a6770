"""A trust-store setting (SSL_CERT_FILE, SSL_CERT_DIR) that no handshake could
get past is a local mistake, not a failing network: each module's HTTPS call
fails at its first attempt, without connecting, with a text naming the
variable and the path it holds. A sound setting still reaches the server,
and judging one never waits on it nor takes what the handshake will read."""
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import textwrap
import threading
import time

import pytest
import trustme

import quillbrook_sdk.quillbrook_client_py as umbrella
from scripted_peer import WORKSPACE_ID, ScriptedServer

uc = umbrella.uc_client_py
fs = umbrella.file_service_client_py
cp = umbrella.quillbrook_control_plane_client_py

# One client made (under the variables as they stand) and one call, per module.
MAKE = {
    "uc": lambda base: uc.UnityCatalogClient(base + "/api/2.1/unity-catalog"),
    "fs": lambda base: fs.FileServiceClient(base),
}
CALL = {
    "uc": lambda client: client.catalog("c").get(),
    "fs": lambda client: client.delete_file("f"),
}
CALLS = {
    **{m: (lambda m: lambda base: CALL[m](MAKE[m](base)))(m) for m in MAKE},
    "cp": lambda base: cp.QuillbrookClient(base),  # made by its first call
}
ERRORS = (uc.UnityCatalogError, fs.FileServiceError, cp.ControlPlaneError)


class Handler(http.server.BaseHTTPRequestHandler):
    """Answers each module's call with a reply it accepts."""
    protocol_version = "HTTP/1.1"

    def answer(self):
        self.rfile.read(int(self.headers.get("content-length") or 0))
        self.server.requests += 1
        if "hold" in self.path:
            # Replies only once three calls are in flight: each needs a
            # connection of its own.
            self.server.hold.wait(timeout=20)
        if "FilesService" in self.path:
            kind, body = "application/proto", b""
        elif "unity-catalog" in self.path:
            kind, body = "application/json", json.dumps({"name": "c"}).encode()
        else:
            kind, body = "application/json", json.dumps(
                {"name": "workspaces/default", "id": WORKSPACE_ID}).encode()
        self.send_response(200)
        self.send_header("content-type", kind)
        self.send_header("content-length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = answer

    def log_message(self, *args):
        pass


class TlsServer(http.server.ThreadingHTTPServer):
    """Counts the connections it accepts and the requests it answers."""
    daemon_threads = True

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context, self.connections, self.requests = context, 0, 0
        self.hold = threading.Barrier(3)

    def get_request(self):
        sock, address = super().get_request()
        self.connections += 1
        # The handshake happens in the handler's thread, on its first read.
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), address

    def handle_error(self, request, address):
        pass  # a client that gives up on the handshake


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    """The server's authority as a PEM file and as a hashed directory, and
    the broken settings, each as (variable, path, what the text says)."""
    work = tmp_path_factory.mktemp("trust")
    ca = trustme.CA()
    ca_file = work / "ca.pem"
    ca.cert_pem.write_to_path(str(ca_file))
    hashed = work / "hashed"
    hashed.mkdir()
    shutil.copy(ca_file, hashed / "ca.pem")
    subprocess.run(["openssl", "rehash", str(hashed)], check=True)
    (work / "empty.pem").write_bytes(b"")
    (work / "garbage.pem").write_bytes(b"not a certificate\n" * 10)
    (work / "empty-dir").mkdir()
    # A FIFO under the CA's own subject-hash name, which a handshake's
    # lookup would open and wait on.
    subject_hash = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", str(ca_file)],
                                  check=True, capture_output=True, text=True).stdout.strip()
    fifo_dir = work / "fifo-hashed"
    fifo_dir.mkdir()
    os.mkfifo(fifo_dir / f"{subject_hash}.0")
    broken = [
        ("SSL_CERT_FILE", work / "missing.pem", "does not exist"),
        ("SSL_CERT_FILE", work / "empty.pem", "is empty"),
        ("SSL_CERT_FILE", work / "garbage.pem", "holds no certificate in PEM form"),
        ("SSL_CERT_FILE", hashed, "is a directory"),
        ("SSL_CERT_DIR", work / "missing", "does not exist"),
        ("SSL_CERT_DIR", work / "empty-dir", "holds no certificate under a subject-hash name"),
        ("SSL_CERT_DIR", ca_file, "is not a directory"),
        ("SSL_CERT_DIR", f"{work / 'missing'}:{work / 'empty-dir'}",
         "lists no directory that holds a certificate under a subject-hash name"),
        ("SSL_CERT_DIR", f"{hashed}:{fifo_dir}",
         f"holds {fifo_dir / subject_hash}.0, a FIFO under a subject-hash name"),
        # Streams, read by the module itself: one that never ends, one that is empty.
        ("SSL_CERT_FILE", "/dev/zero", "gave more than 4194304 bytes"),
        ("SSL_CERT_FILE", "/dev/null", "is empty"),
    ]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ca.issue_cert("127.0.0.1").configure_cert(context)
    return {"ca": ca_file, "hashed": hashed, "work": work, "broken": broken,
            "context": context}


@pytest.fixture(scope="module")
def server(pki):
    s = TlsServer(pki["context"])
    thread = threading.Thread(target=s.serve_forever, daemon=True)
    thread.start()
    s.base = f"https://127.0.0.1:{s.server_address[1]}"
    yield s
    s.shutdown()
    s.server_close()
    thread.join(timeout=10)


@pytest.fixture
def trust(monkeypatch):
    """Sets the two variables for the clients made next (None: unset)."""
    def set_to(file=None, dir=None):
        for name, value in (("SSL_CERT_FILE", file), ("SSL_CERT_DIR", dir)):
            if value is None:
                monkeypatch.delenv(name, raising=False)
            else:
                monkeypatch.setenv(name, str(value))
    return set_to


def refusal(call, server):
    """The error of a call that must neither connect nor retry."""
    connections = server.connections
    with pytest.raises(ERRORS) as caught:
        call()
    assert server.connections == connections
    text = str(caught.value)
    assert "Error after 0 retries" in text, text
    return text


@pytest.mark.parametrize("case", range(11))
@pytest.mark.parametrize("module", sorted(CALLS))
def test_a_broken_setting_fails_the_first_attempt_naming_it(pki, server, trust, module, case):
    variable, path, what = pki["broken"][case]
    trust(**{"file" if variable == "SSL_CERT_FILE" else "dir": path})
    text = refusal(lambda: CALLS[module](server.base), server)
    assert f"{variable} is set to {path}, which {what}" in text, text


BROKEN_FURTHER_ON = b"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"


@pytest.mark.parametrize("module", sorted(MAKE))
@pytest.mark.parametrize("spoil, what", [
    # The file goes bad after the client was made: the first load finds out.
    (lambda file: file.write_bytes(b""), "which is empty"),
    # A bundle whose first certificate reads but a later one does not.
    (None, "which could not be loaded: "),
])
def test_roots_that_fail_to_load_fail_the_first_attempt_naming_it(pki, server, trust, module,
                                                                    spoil, what):
    file = pki["work"] / f"spoilt-{module}.pem"
    ca = pki["ca"].read_bytes()
    file.write_bytes(ca if spoil else ca + BROKEN_FURTHER_ON)
    trust(file=file)
    client = MAKE[module](server.base)
    if spoil:
        spoil(file)
    requests = server.requests
    with pytest.raises(ERRORS) as caught:
        CALL[module](client)
    text = str(caught.value)
    assert "Error after 0 retries" in text, text
    assert f"SSL_CERT_FILE is set to {file}, {what}" in text, text
    assert server.requests == requests


@pytest.mark.parametrize("module", sorted(CALLS))
def test_a_sound_setting_reaches_the_server(pki, server, trust, module):
    settings = [
        {"file": pki["ca"]},
        {"dir": pki["hashed"]},
        {"dir": f"{pki['work'] / 'missing'}:{pki['hashed']}"},  # a list, as OpenSSL takes it
        # Beside a file, a directory only adds roots: one that serves none is no fault.
        {"file": pki["ca"], "dir": pki["work"] / "missing"},
    ]
    for setting in settings:
        trust(**setting)
        requests = server.requests
        CALLS[module](server.base)
        assert server.requests == requests + 1, setting


def test_plain_http_trusts_no_roots_and_is_not_refused(pki, trust):
    trust(file=pki["work"] / "missing.pem")
    with ScriptedServer() as plain:
        plain.set_default({"status": 200, "headers": [["content-type", "application/json"]],
                           "body": json.dumps({"name": "c"})})
        assert CALLS["uc"](plain.url("").rstrip("/")).name == "c"


def test_a_fifo_setting_never_holds_up_making_a_client(pki, server, tmp_path):
    """A FIFO without a writer: clients of every scheme are made at once
    while other threads run, plain HTTP never looks at it, and an HTTPS call
    reads it when a writer comes."""
    fifo = tmp_path / "roots"
    os.mkfifo(fifo)
    with ScriptedServer() as plain:
        plain.set_default({"status": 200, "headers": [["content-type", "application/json"]],
                           "body": json.dumps({"name": "c"})})
        code = textwrap.dedent(f"""
            import os, threading
            os.environ["SSL_CERT_FILE"] = {str(fifo)!r}
            import quillbrook_sdk.quillbrook_client_py as u
            uc, fs = u.uc_client_py, u.file_service_client_py
            made = threading.Event()
            def make():
                global clients
                clients = [uc.UnityCatalogClient({server.base!r} + "/api/2.1/unity-catalog"),
                           fs.FileServiceClient({server.base!r}),
                           uc.UnityCatalogClient({plain.url("/")!r})]
                made.set()
            threading.Thread(target=make, daemon=True).start()
            if not made.wait(10):
                print("making a client waited on the FIFO", flush=True)
                os._exit(0)
            print(clients[2].catalog("c").get().name, flush=True)
            def write():
                with open({str(fifo)!r}, "wb") as f:
                    f.write({pki["ca"].read_bytes()!r})
            threading.Thread(target=write, daemon=True).start()
            print(clients[0].catalog("c").get().name, flush=True)
            os._exit(0)
        """)
        proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              timeout=60)
    assert proc.stdout.split() == ["c", "c"], (proc.stdout, proc.stderr)


# A fresh process: three concurrent calls of one client (three connections),
# then a client of each other module, all under the roots of one stream.
EVERY_CONNECTION = """
import json, threading
import quillbrook_sdk.quillbrook_client_py as u
base = {base!r}
first = u.uc_client_py.UnityCatalogClient(base + "/api/2.1/unity-catalog")
names = []
calls = [threading.Thread(target=lambda: names.append(first.catalog("hold").get().name))
         for _ in range(3)]
for call in calls:
    call.start()
for call in calls:
    call.join()
u.file_service_client_py.FileServiceClient(base).delete_file("f")
u.quillbrook_control_plane_client_py.QuillbrookClient(base)
print(json.dumps(names))
"""


def run_fresh(code, env, pass_fds=()):
    return subprocess.run([sys.executable, "-c", code], env={**os.environ, **env},
                          pass_fds=pass_fds, capture_output=True, text=True, timeout=60)


def feed_once(path, data):
    """A thread that opens the FIFO `path` once, writes `data` and closes it."""
    def write():
        try:
            with open(path, "wb") as f:
                f.write(data)
        except BrokenPipeError:
            pass
    thread = threading.Thread(target=write, daemon=True)
    thread.start()
    return thread


def let_go(path, writer):
    """Unblocks a writer still waiting for a reader of the FIFO `path`."""
    if writer.is_alive():
        os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
    writer.join(timeout=10)


@pytest.mark.parametrize("stream", ["pipe", "fifo"])
def test_roots_from_a_stream_serve_every_connection_of_every_client(pki, server, tmp_path,
                                                                    stream):
    """What a shell's `SSL_CERT_FILE=<(...)` gives (a pipe), or a FIFO whose
    writer sends the roots once: read once, by the module, they serve every
    connection of the process."""
    ca = pki["ca"].read_bytes()
    server.hold = threading.Barrier(3)
    connections = server.connections
    if stream == "pipe":
        read, write = os.pipe()
        os.write(write, ca)
        os.close(write)
        try:
            proc = run_fresh(EVERY_CONNECTION.format(base=server.base),
                             {"SSL_CERT_FILE": f"/dev/fd/{read}"}, pass_fds=(read,))
        finally:
            os.close(read)
    else:
        fifo = tmp_path / "roots"
        os.mkfifo(fifo)
        writer = feed_once(fifo, ca)
        try:
            proc = run_fresh(EVERY_CONNECTION.format(base=server.base),
                             {"SSL_CERT_FILE": str(fifo)})
        finally:
            let_go(fifo, writer)
    assert proc.returncode == 0, proc.stderr
    assert json.loads(proc.stdout) == ["c", "c", "c"]
    assert server.connections - connections >= 5


@pytest.mark.parametrize("module", sorted(CALLS))
def test_a_fifo_sending_junk_once_is_refused_by_name_for_good(pki, server, tmp_path, trust,
                                                              module):
    fifo = tmp_path / "roots"
    os.mkfifo(fifo)
    writer = feed_once(fifo, b"not a certificate\n")
    trust(file=fifo)
    try:
        for _ in range(2):  # the second is told at once: the FIFO is never opened again
            text = refusal(lambda: CALLS[module](server.base), server)
            assert f"SSL_CERT_FILE is set to {fifo}, which holds no certificate in PEM form" in text
    finally:
        let_go(fifo, writer)


def test_a_call_waiting_on_a_fifo_answers_sigint_and_resumes_later(pki, server, tmp_path):
    """Nobody writes: one SIGINT ends the call with KeyboardInterrupt, and
    nothing fires after it. A writer that comes later serves the next call."""
    fifo = tmp_path / "roots"
    os.mkfifo(fifo)
    code = textwrap.dedent(f"""
        import json, os, signal, threading, time
        import quillbrook_sdk.quillbrook_client_py as u
        client = u.uc_client_py.UnityCatalogClient({server.base!r} + "/api/2.1/unity-catalog")
        out = {{}}
        threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
        start = time.monotonic()
        try:
            client.catalog("c").get()
            out["first"] = "returned"
        except KeyboardInterrupt:
            out["first"] = round(time.monotonic() - start, 2)
        try:
            for _ in range(1000):
                pass
        except KeyboardInterrupt:
            out["first"] = "KeyboardInterrupt after the call"
        def write():
            with open({str(fifo)!r}, "wb") as f:
                f.write({pki["ca"].read_bytes()!r})
        threading.Thread(target=write, daemon=True).start()
        out["then"] = client.catalog("c").get().name
        print(json.dumps(out))
    """)
    proc = run_fresh(code, {"SSL_CERT_FILE": str(fifo)})
    assert proc.returncode == 0, proc.stderr
    out = json.loads(proc.stdout)
    assert out["then"] == "c"
    assert isinstance(out["first"], float) and 0.25 < out["first"] < 1.3, out


def test_a_regular_file_is_empty_only_when_it_reads_empty(pki, server):
    """A file of /proc says its size is 0 and still has contents; OpenSSL
    reads the roots from it."""
    proc = run_fresh(textwrap.dedent(f"""
        import quillbrook_sdk.quillbrook_client_py as u
        client = u.uc_client_py.UnityCatalogClient({server.base!r} + "/api/2.1/unity-catalog")
        print(client.catalog("c").get().name)
    """), {"SSL_CERT_FILE": "/proc/self/environ",
           "ROOTS_IN_THE_ENVIRONMENT": "\n" + pki["ca"].read_text()})
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.split() == ["c"]


class Scripted:
    """A fresh process running `code` under the roots of a FIFO, which the
    test feeds in steps, each taken when the process prints a line that
    says it may (so each step lands where the test means it to)."""

    def __init__(self, code, fifo):
        self.proc = subprocess.Popen([sys.executable, "-c", code], text=True,
                                     env={**os.environ, "SSL_CERT_FILE": str(fifo)},
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

    def await_line(self, expected):
        line = self.proc.stdout.readline().strip()
        assert line == expected, (line, self.finish()[1])

    def tell(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def finish(self):
        try:
            out, err = self.proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        return out, err


def test_two_names_of_the_stream_in_one_process_share_its_read(pki, server, tmp_path):
    """A thread's call reads the roots from a FIFO; while it waits for the
    rest, another call names the same FIFO through a symbolic link. It waits
    for that read instead of opening the FIFO again (the two would split its
    bytes and both fail): both are served, and later calls by either name
    are served from memory."""
    fifo = tmp_path / "roots"
    os.mkfifo(fifo)
    (tmp_path / "link").symlink_to("roots")
    code = textwrap.dedent(f"""
        import json, os, sys, threading
        import quillbrook_sdk.quillbrook_client_py as u
        watchdog = threading.Timer(20, os._exit, (3,))   # a call that hangs ends the run
        watchdog.daemon = True
        watchdog.start()
        fs = u.file_service_client_py
        out = {{}}
        def call(key):
            try:
                fs.FileServiceClient({server.base!r}).delete_file(key)
                out[key] = "served"
            except fs.FileServiceError as e:
                out[key] = str(e)
        first = threading.Thread(target=call, args=("first",))
        first.start()
        sys.stdin.readline()   # the first call has half of the roots
        os.environ["SSL_CERT_FILE"] = {str(tmp_path / "link")!r}
        second = threading.Thread(target=call, args=("by the link",))
        second.start()
        print("second", flush=True)
        first.join()
        second.join()
        call("by the link, later")
        os.environ["SSL_CERT_FILE"] = {str(fifo)!r}
        call("by the name, later")
        print(json.dumps(out), flush=True)
    """)
    ca = pki["ca"].read_bytes()
    run = Scripted(code, fifo)
    requests = server.requests
    with open(fifo, "wb", buffering=0) as roots:
        roots.write(ca[:len(ca) // 2])
        run.tell("begun")
        run.await_line("second")
        time.sleep(1)   # the second call has begun to wait for the read
        roots.write(ca[len(ca) // 2:])
    out, err = run.finish()
    assert run.proc.returncode == 0, err
    assert json.loads(out) == {key: "served" for key in
                               ["first", "by the link", "by the link, later",
                                "by the name, later"]}
    assert server.requests - requests == 4


def test_a_child_forked_while_the_parent_reads_the_stream_never_reads_it(pki, server, tmp_path):
    """The parent has read half of the roots when it forks: the calls of a
    child are refused at once, naming the variable, whichever name of the
    stream the child gives; the parent's read gets every byte; a child forked
    after the read is served from memory."""
    fifo = tmp_path / "roots"
    os.mkfifo(fifo)
    (tmp_path / "link").symlink_to("roots")
    names = [str(fifo), f"{tmp_path}//roots", str(tmp_path / "link")]
    code = textwrap.dedent(f"""
        import json, os, signal, sys, threading, time, warnings
        warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
        import quillbrook_sdk.quillbrook_client_py as u
        watchdog = threading.Timer(20, os._exit, (3,))   # a call that hangs ends the run
        watchdog.daemon = True
        watchdog.start()
        client = u.file_service_client_py.FileServiceClient({server.base!r})
        reader = threading.Thread(target=client.delete_file, args=("parent",))
        reader.start()
        sys.stdin.readline()   # the reader has half of the roots

        def in_child(name, calls):
            pid = os.fork()
            if pid == 0:
                signal.alarm(5)   # a call that hangs ends the child
                os.environ["SSL_CERT_FILE"] = name
                made = u.file_service_client_py.FileServiceClient({server.base!r})
                out = []
                for _ in range(calls):
                    start = time.monotonic()
                    try:
                        made.delete_file("child")
                        out.append("served")
                    except u.file_service_client_py.FileServiceError as e:
                        out.append([str(e), time.monotonic() - start])
                print(json.dumps(out), flush=True)
                os._exit(0)
            _, status = os.waitpid(pid, 0)
            if status:
                print(json.dumps(f"the child naming {{name}} ended with status {{status}}"),
                      flush=True)

        for name in {names!r}:
            in_child(name, 2)
        print("forked", flush=True)
        reader.join()
        client.delete_file("again")
        in_child({str(fifo)!r}, 1)
    """)
    ca = pki["ca"].read_bytes()
    run = Scripted(code, fifo)
    requests = server.requests
    with open(fifo, "wb", buffering=0) as roots:
        roots.write(ca[:len(ca) // 2])
        run.tell("begun")
        children = [json.loads(run.proc.stdout.readline()) for _ in names]
        run.await_line("forked")
        roots.write(ca[len(ca) // 2:])
    out, err = run.finish()
    assert run.proc.returncode == 0, err
    for name, child in zip(names, children):
        refused = (f"SSL_CERT_FILE is set to {name}, which was being read by the parent process "
                   "when this one was forked, so this process cannot read it whole; make an "
                   "HTTPS call before forking, or name a regular file")
        assert len(child) == 2, child
        for text, took in child:
            assert refused in text, text
            assert took < 1, took
    assert json.loads(out) == ["served"]
    assert server.requests - requests == 3   # the parent's two calls, the last child's one


def test_a_handler_calling_while_its_own_thread_reads_the_stream_is_refused(pki, server,
                                                                             tmp_path):
    """A signal handler run during the wait for the roots makes an HTTPS call
    on the thread that is reading them: it fails at once, and the outer call,
    fed afterwards, goes on and is served."""
    fifo = tmp_path / "roots"
    os.mkfifo(fifo)
    code = textwrap.dedent(f"""
        import json, os, signal, sys, threading, time
        import quillbrook_sdk.quillbrook_client_py as u
        watchdog = threading.Timer(20, os._exit, (3,))   # a call that hangs ends the run
        watchdog.daemon = True
        watchdog.start()
        client = u.file_service_client_py.FileServiceClient({server.base!r})
        inner = []
        def handler(signum, frame):
            start = time.monotonic()
            try:
                client.delete_file("inner")
                inner.append("returned")
            except RuntimeError as e:
                inner.append([str(e), time.monotonic() - start])
            print("handled", flush=True)
        signal.signal(signal.SIGALRM, handler)
        # Signalled once the outer call has the FIFO open: it is reading.
        def signal_when_told():
            sys.stdin.readline()
            os.kill(os.getpid(), signal.SIGALRM)
        threading.Thread(target=signal_when_told, daemon=True).start()
        client.delete_file("outer")
        print(json.dumps(inner))
    """)
    run = Scripted(code, fifo)
    requests = server.requests
    with open(fifo, "wb") as roots:   # opened once the outer call reads
        run.tell("signal")
        run.await_line("handled")
        roots.write(pki["ca"].read_bytes())
    out, err = run.finish()
    assert run.proc.returncode == 0, err
    [[text, took]] = json.loads(out)
    assert text.startswith("deadlock detected: a call was made while the same thread"), text
    assert took < 1, took
    assert server.requests - requests == 1   # the outer call alone
