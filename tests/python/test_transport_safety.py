"""What a careless base URL or a silent server does to a call of each of the
three modules: credentials in the URL are never sent nor shown, and a call
blocked on a server, or listing without end, answers Ctrl-C."""
import json
import textwrap

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from conftest import run_python
from scripted_peer import ScriptedServer, ensure_reply

uc = umbrella.uc_client_py
fs = umbrella.file_service_client_py
cp = umbrella.quillbrook_control_plane_client_py

# One blocking call per module, given a base URL and a token.
CALLS = {
    "uc": lambda url, token: uc.UnityCatalogClient(url, token).catalog("c").get(),
    "fs": lambda url, token: fs.FileServiceClient(url, token).delete_file("f"),
    "cp": lambda url, token: cp.QuillbrookClient(url, token),
}
ERRORS = (uc.UnityCatalogError, fs.FileServiceError, cp.ControlPlaneError)


@pytest.fixture(scope="module")
def server():
    s = ScriptedServer()
    yield s
    s.close()


def with_userinfo(url):
    return url.replace("http://", "http://user:s3cret@")


@pytest.mark.parametrize("module", sorted(CALLS))
def test_url_userinfo_is_never_sent(server, module):
    server.clear()
    server.set_default(ensure_reply())
    for token in (None, "tok"):
        try:
            CALLS[module](with_userinfo(server.url("/")), token)
        except ERRORS:
            pass  # the canned reply need not fit; the request is what counts
    sent = server.recorded()
    assert [h.get("authorization") for _, _, _, h in sent] == [None, "Bearer tok"]
    for _, path, _, headers in sent:
        assert "s3cret" not in path
        assert not any("s3cret" in v or "dXNlcjpzM2NyZXQ" in v for v in headers.values())


def texts_of(exc):
    """Every text a user or a log may see of an exception and its chain."""
    out = []
    while exc is not None:
        out += [str(exc), repr(exc), *map(str, exc.args)]
        exc = exc.__cause__ or exc.__context__
    return out


@pytest.mark.parametrize("module", sorted(CALLS))
def test_url_userinfo_is_never_shown(server, module):
    # Not HTTP at all: a failure that is not retried and names the URL.
    server.clear()
    server.set_default({"fault": "raw", "body": "garbage\r\n\r\n"})
    base = with_userinfo(server.url("/api/"))
    with pytest.raises(ERRORS) as caught:
        CALLS[module](base, None)
    texts = texts_of(caught.value)
    assert any(server.url("/api/") in t for t in texts), texts
    assert not any("s3cret" in t or "user:" in t for t in texts), texts


def test_client_reprs_hold_no_userinfo(server):
    server.clear()
    server.set_default(ensure_reply())
    base = with_userinfo(server.url("/"))
    clients = [uc.UnityCatalogClient(base, "t"), uc.TemporaryCredentialClient(base),
               fs.FileServiceClient(base), fs.FilesServiceClient(base),
               cp.QuillbrookClient(base)]
    for client in clients:
        assert "s3cret" not in repr(client) and "s3cret" not in str(client)


def test_a_blocked_call_answers_sigint_and_the_process_goes_on(server):
    server.clear()
    code = textwrap.dedent(f"""
        import json, os, signal, threading, time
        import quillbrook_sdk.quillbrook_client_py as umbrella
        uc = umbrella.uc_client_py
        fs = umbrella.file_service_client_py
        cp = umbrella.quillbrook_control_plane_client_py
        base = {server.url("/")!r}
        calls = {{
            "uc head": lambda: uc.UnityCatalogClient(base).catalog("c").get(),
            "uc body": lambda: uc.UnityCatalogClient(base).catalog("body").get(),
            "fs head": lambda: fs.FileServiceClient(base).delete_file("f"),
            "cp head": lambda: cp.QuillbrookClient(base),
        }}
        out = {{}}
        for name, call in calls.items():
            threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
            start = time.monotonic()
            try:
                call()
                out[name] = "returned"
            except KeyboardInterrupt:
                out[name] = round(time.monotonic() - start, 2)
            except Exception as e:
                out[name] = repr(e)
        # Nothing was left behind: the next call of this process works.
        out["after"] = uc.UnityCatalogClient(base).catalog("c").get().name
        print(json.dumps(out))
    """)
    # Silent for the heads; the body of "body" has a head, then trickles.
    # (Short enough that the server's handlers end soon after the test.)
    server.script([{"status": 200, "delay": 3}, {"status": 200, "body": "{}" * 10, "interval": 3},
                   {"status": 200, "delay": 3}, {"status": 200, "delay": 3}])
    server.set_default({"status": 200, "headers": [["content-type", "application/json"]],
                        "body": json.dumps({"name": "c"})})
    proc = run_python(code)
    assert proc.returncode == 0, proc.stderr
    waited = json.loads(proc.stdout)
    assert waited.pop("after") == "c"
    assert all(isinstance(t, float) and 0.25 < t < 1.3 for t in waited.values()), waited


def test_a_signal_before_the_first_wait_of_a_process_is_not_lost(server):
    """The first call of a fresh process learns which thread runs signal
    handlers; a signal that comes while its arguments are still converted
    (for a few tenths of a second, holding the interpreter) must still end
    it, before anything is sent."""
    server.clear()
    server.set_default({"status": 200, "delay": 5, "headers": [["content-type", "application/json"]],
                        "body": json.dumps({"name": "x"})})
    code = textwrap.dedent(f"""
        import json, signal, time
        import quillbrook_sdk.quillbrook_client_py as umbrella
        client = umbrella.uc_client_py.UnityCatalogClient({server.url("/")!r})
        properties = {{str(i): "v" for i in range(2_000_000)}}  # converted for a while
        # Not from a thread of this process: it would wait for the interpreter
        # until the call detaches, after the request has started. A kernel
        # timer fires on time whatever the process runs; SIGALRM is answered
        # as SIGINT is. Only loads run between arming it and the call (a
        # handler run before it would raise outside the try).
        signal.signal(signal.SIGALRM, signal.default_int_handler)
        start = time.monotonic()
        signal.setitimer(signal.ITIMER_REAL, 0.05)
        try:
            client.create_catalog("x", properties=properties)
            out = "returned"
        except KeyboardInterrupt:
            out = round(time.monotonic() - start, 2)
        print(json.dumps(out))
    """)
    connections = server.connections()
    proc = run_python(code)
    assert proc.returncode == 0, proc.stderr
    waited = json.loads(proc.stdout)
    assert isinstance(waited, float) and waited < 4, waited
    # Answered before the request started: the server saw no connection.
    assert server.connections() == connections


# A listing that would never end, per module: the call in a fresh process,
# the replies that keep it going (each page at once, with a fresh token; a
# stream of empty messages, each written on its own).
ENDLESS = {
    "uc": ("uc.UnityCatalogClient(base).list_catalogs", [],
           {"status": 200, "headers": [["content-type", "application/json"]],
            "body": '{"catalogs":[],"next_page_token":"t@N@"}', "counter": "@N@"}),
    "cp": ("cp.QuillbrookClient(base).list_runs", [ensure_reply()],
           {"status": 200, "headers": [["content-type", "application/json"]],
            "body": '{"runs":[],"nextPageToken":"t@N@"}', "counter": "@N@"}),
    "fs": ("(lambda: fs.FileServiceClient(base).list_directory_stream('/d'))", [],
           {"status": 200, "headers": [["content-type", "application/connect+proto"]],
            "body": "\0" * 5, "repeat": 1_000_000, "chunked": True}),
}


@pytest.mark.parametrize("module", sorted(ENDLESS))
def test_ctrl_c_ends_an_endless_listing(server, module):
    """No page or message makes the call wait, so only the call's own polling
    between them can see the signal."""
    listing, first, endless = ENDLESS[module]
    server.clear()
    server.script(first)
    server.set_default(endless)
    code = textwrap.dedent(f"""
        import json, os, signal, threading, time
        import quillbrook_sdk.quillbrook_client_py as umbrella
        uc = umbrella.uc_client_py
        fs = umbrella.file_service_client_py
        cp = umbrella.quillbrook_control_plane_client_py
        base = {server.url("/")!r}
        listing = {listing}
        sent = []

        def interrupt():
            sent.append(time.monotonic())
            os.kill(os.getpid(), signal.SIGINT)

        def stuck():
            print(json.dumps("still listing 20 s after SIGINT"), flush=True)
            os._exit(0)

        threading.Timer(0.3, interrupt).start()
        watchdog = threading.Timer(20.3, stuck)
        watchdog.daemon = True
        watchdog.start()
        try:
            listing()
            out = "returned"
        except KeyboardInterrupt:
            out = time.monotonic() - sent[0]
        except Exception as e:
            out = repr(e)
        print(json.dumps(out))
    """)
    proc = run_python(code)
    assert proc.returncode == 0, proc.stderr
    waited = json.loads(proc.stdout)
    # Well within a bound no loaded machine reaches: a listing that ignores
    # the signal never ends.
    assert isinstance(waited, float) and waited < 5, waited


def test_a_failure_that_comes_with_a_signal_gives_way_to_its_handler():
    """A signal that arrives while a call fails (a wait it may have cut
    short): what the handler raises comes out of the call, and nothing is
    left to fire once the call has returned."""
    code = textwrap.dedent("""
        import http.server, json, os, signal, threading
        import quillbrook_sdk.quillbrook_client_py as umbrella
        uc = umbrella.uc_client_py
        fs = umbrella.file_service_client_py
        cp = umbrella.quillbrook_control_plane_client_py

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def answer(self):
                self.rfile.read(int(self.headers.get("content-length") or 0))
                os.kill(os.getpid(), signal.SIGINT)
                body = b'{"error_code": "NOT_FOUND", "message": "gone"}'
                self.send_response(404)
                self.send_header("content-type", "application/json")
                self.send_header("content-length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST = answer

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        calls = {
            "uc": lambda: uc.UnityCatalogClient(base).catalog("c").get(),
            "fs": lambda: fs.FileServiceClient(base).delete_file("f"),
            "cp": lambda: cp.QuillbrookClient(base),
        }
        out = {}
        for name, call in calls.items():
            try:
                call()
                out[name] = "returned"
            except KeyboardInterrupt:
                out[name] = "KeyboardInterrupt"
            except Exception as e:
                out[name] = type(e).__name__
                try:
                    for _ in range(1000):  # a pending handler runs in here
                        pass
                except KeyboardInterrupt:
                    out[name] += " then KeyboardInterrupt"
        print(json.dumps(out))
    """)
    proc = run_python(code)
    assert proc.returncode == 0, proc.stderr
    assert json.loads(proc.stdout) == {m: "KeyboardInterrupt" for m in ("uc", "fs", "cp")}
