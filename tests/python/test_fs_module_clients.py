"""FileServiceClient and FilesServiceClient against the Node Connect peer.

The peer (tests/peers/fs_connect) records every request raw; the bodies are
decoded here with python3-protobuf from the peer's own compiled schema, so
what the peer saw is checked by an independent decoder.
"""
import base64
import hashlib
import json
import os
import pathlib
import subprocess
import sysconfig
import textwrap
import threading
import time

import pytest
from google.protobuf import descriptor_pb2, descriptor_pool, message_factory

import quillbrook_sdk.quillbrook_client_py as umbrella

from conftest import run_python

fsm = umbrella.file_service_client_py
ROOT = pathlib.Path(__file__).parents[2]
BUILD_DIR = pathlib.Path(os.environ.get("QB_BUILD_DIR", ROOT / "build"))
SERVICE = "/quillbrook.filesystem.v1.FilesService/"


class Peer:
    def __init__(self):
        dest = BUILD_DIR / "fs_connect_peer"
        subprocess.run(["sh", str(ROOT / "tests/peers/fs_connect/install.sh"), str(dest)],
                       check=True, timeout=300)
        self.proc = subprocess.Popen(["node", str(dest / "server.mjs"), str(dest / "files.binpb")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.base = "http://127.0.0.1:%d" % json.loads(self.proc.stdout.readline())["http1"]
        fds = descriptor_pb2.FileDescriptorSet.FromString((dest / "files.binpb").read_bytes())
        pool = descriptor_pool.DescriptorPool()
        for f in fds.file:
            pool.Add(f)
        self.pool = pool

    def message(self, name, data):
        desc = self.pool.FindMessageTypeByName("quillbrook.filesystem.v1." + name)
        return message_factory.MessageFactory(self.pool).GetPrototype(desc).FromString(data)

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline()

    def requests(self, count=0):
        """Each recorded request as (url, headers dict, body bytes); clears the record.

        The peer records a request once its reply is flushed, which may be just
        after the client has read it: wait (bounded) for `count` records.
        """
        for _ in range(200):
            records = json.loads(self.command("requests"))
            if len(records) >= count:
                break
            time.sleep(0.01)
        self.command("clear")
        return [(r["url"], {k.lower(): v for k, v in r["headers"]}, base64.b64decode(r["body"]))
                for r in records]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def envelopes(body):
    out = []
    while body:
        n = int.from_bytes(body[1:5], "big")
        out.append(body[5:5 + n])
        body = body[5 + n:]
    return out


@pytest.fixture(scope="module")
def peer():
    p = Peer()
    yield p
    p.close()


@pytest.fixture
def clients(peer):
    peer.requests()
    return fsm.FileServiceClient(peer.base), fsm.FilesServiceClient(peer.base)


def test_unary_methods_of_both_classes(peer, clients):
    fields, messages = clients
    # (method, FileServiceClient kwargs, request object, expected result, request class)
    cases = [
        ("delete_file", {"path": "a"}, fsm.DeleteFileRequest("a"), None, "DeleteFileRequest"),
        ("delete_directory", {"path": "d"}, fsm.DeleteDirectoryRequest("d"), None,
         "DeleteDirectoryRequest"),
        ("create_directory", {"path": "d"}, fsm.CreateDirectoryRequest("d"),
         fsm.DirectoryMetadata("d", 42), "CreateDirectoryRequest"),
        ("get_directory_metadata", {"path": "d"}, fsm.GetDirectoryMetadataRequest("d"),
         fsm.DirectoryMetadata("d", 43), "GetDirectoryMetadataRequest"),
        ("get_file_metadata", {"path": "sha"}, fsm.GetFileMetadataRequest("sha"),
         fsm.FileMetadata("sha", 3, 1700000000000, "text/plain", "etag-sha", "abc"),
         "GetFileMetadataRequest"),
        ("list_directory_contents", {"path": "d", "max_results": 2, "page_token": "p"},
         fsm.ListDirectoryContentsRequest("d", 2, "p"),
         fsm.ListDirectoryContentsResponse(
             [fsm.DirectoryEntry("d/e0"), fsm.DirectoryEntry("d/e1", True, 1)], "p+"),
         "ListDirectoryContentsRequest"),
    ]
    for method, kwargs, request, expected, request_class in cases:
        got = getattr(fields, method)(**kwargs)
        assert got == getattr(messages, method)(request) == expected, method
        assert type(got) is type(expected)
        sent = peer.requests(2)
        assert [u for u, _, _ in sent] == [SERVICE + method.title().replace("_", "")] * 2
        decoded = [peer.message(request_class, body) for _, _, body in sent]
        assert decoded[0] == decoded[1]
        assert decoded[0].path == kwargs["path"]
    assert sent[0][1]["content-type"] == "application/proto"
    assert "authorization" not in sent[0][1]


def test_upload_sends_options_then_the_whole_payload(peer, clients):
    fields, messages = clients
    got = fields.upload_file("up", [0, 255], content_type="t", if_not_exists=True, if_etag="e")
    assert got == fsm.UploadFileResponse("up", 2, "n=2", hashlib.sha256(b"\x00\xff").hexdigest())
    [(url, headers, body)] = peer.requests(1)
    assert url == SERVICE + "UploadFile"
    assert headers["content-type"] == "application/connect+proto"
    first, second = [peer.message("UploadFileRequest", e) for e in envelopes(body)]
    assert (first.path, first.content_type, first.if_not_exists, first.if_etag, first.chunk) == (
        "up", "t", True, "e", b"")
    assert not first.HasField("content_sha256")
    assert (second.path, second.chunk, second.if_not_exists) == ("", b"\x00\xff", False)
    for opt in ("content_type", "content_sha256", "if_content_sha256", "if_etag"):
        assert not second.HasField(opt)
    # Empty data still makes two messages.
    assert fields.upload_file("e", b"").etag == "n=2"
    assert len(envelopes(peer.requests(1)[0][2])) == 2
    # The message class sends its sequence as given: none, one, three (a tuple too).
    req = fsm.UploadFileRequest("m", chunk=b"ab")
    for sequence, n in [([], 0), ([req], 1), ((req, req, fsm.UploadFileRequest(chunk=b"c")), 3)]:
        resp = messages.upload_file(sequence)
        assert resp.etag == f"n={n}"
        sent = envelopes(peer.requests(1)[0][2])
        assert [peer.message("UploadFileRequest", e).chunk for e in sent] == [
            x.chunk for x in sequence]


def test_download_joined_in_one_class_listed_in_the_other(peer, clients):
    fields, messages = clients
    chunks = [bytes((7 * i + j) % 251 for j in range(5)) for i in range(3)]
    assert fields.download_file("chunks/3/5") == b"".join(chunks)
    got = messages.download_file(fsm.DownloadFileRequest("chunks/3/5"))
    assert [type(g) for g in got] == [fsm.DownloadFileResponse] * 3
    assert [g.chunk for g in got] == chunks
    assert fields.download_file("chunks/0/5") == b""
    assert messages.download_file(fsm.DownloadFileRequest("none")) == []
    peer.requests(4)
    fields.download_file("x", offset=0)
    fields.download_file("x")
    present, absent = [peer.message("DownloadFileRequest", envelopes(b)[0])
                       for _, _, b in peer.requests(2)]
    assert present.HasField("offset") and present.offset == 0
    assert not absent.HasField("offset")


class RawPeer:
    """tests/peers/fs_raw_peer.py: replies with the exact bytes given, in pieces."""

    def __init__(self):
        self.proc = subprocess.Popen(["python3.14", str(ROOT / "tests/peers/fs_raw_peer.py")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.base = "http://127.0.0.1:%d" % json.loads(self.proc.stdout.readline())["port"]

    def script(self, *pieces, pause=None):
        cmd = {"cmd": "script", "pieces": [base64.b64encode(p).decode() for p in pieces]}
        if pause is not None:
            cmd["pause"] = pause
        line = json.dumps(cmd)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        self.proc.stdout.readline()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def test_download_joined_from_a_body_of_known_length():
    # Content-Length sizes the joined bytes up front; envelopes cut across
    # reads (the peer pauses between pieces) are joined all the same. The
    # last chunks make the body large enough to be faulted in ahead.
    chunks = [os.urandom(n) for n in (70_000, 1, 0, 300_000, *[4_000_000] * 5)]
    stream = b"".join(_envelope(0, b"\x0a" + _varint(len(c)) + c) for c in chunks)
    raw = RawPeer()
    try:
        ends = [(_envelope(2, b"{}"), b"".join(chunks)),
                (_envelope(2, b'{"error": {"code": "aborted"}}'), None)]
        for end, expected in ends:
            body = stream + end
            cuts = [3, 70_010, 70_020, 200_000]
            raw.script(_connect_reply(len(body), body[:cuts[0]]),
                       *[body[a:b] for a, b in zip(cuts, cuts[1:])], body[cuts[-1]:])
            client = fsm.FileServiceClient(raw.base)
            if expected is None:
                with pytest.raises(fsm.FileServiceError, match="aborted"):
                    client.download_file("x")
            else:
                assert client.download_file("x") == expected
    finally:
        raw.close()


# The allocator's debug hooks (a debug interpreter, development mode) fill
# every new block, which would write a whole announced length; plain malloc
# has none. A free-threaded interpreter refuses any allocator but its own.
_PLAIN_MALLOC = {} if sysconfig.get_config_var("Py_GIL_DISABLED") else {"PYTHONMALLOC": "malloc"}


def test_a_length_announced_but_not_sent_is_not_held():
    # A head announcing 1 GiB, then one 8-byte chunk and a second of
    # silence: the joined bytes may reserve the announced length as address
    # space, but only what arrives (and a little ahead of it) may become
    # memory. The stream then ends, or the connection closes short of the
    # length. Peak RSS is measured in a fresh process, after a first small
    # download has set up the module's runtime.
    chunk = _envelope(0, b"\x0a\x08" + b"8 bytes!")
    end = _envelope(2, b"{}")

    raw = RawPeer()
    code = textwrap.dedent(f"""
        import quillbrook_sdk.quillbrook_client_py as u

        # This process's own peak (getrusage's would start at the RSS of
        # pytest when it forked this process).
        def peak_kib():
            with open("/proc/self/status") as f:
                return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))

        client = u.file_service_client_py.FileServiceClient({raw.base!r})
        assert client.download_file("warm") == b"8 bytes!"
        before = peak_kib()
        try:
            outcome = repr(client.download_file("lie"))
        except u.file_service_client_py.FileServiceError as e:
            outcome = type(e).__name__
        grown = peak_kib() - before
        print(grown // 1024, outcome)
    """)
    try:
        for last, outcome in [(end, "b'8 bytes!'"), (b"", "FileServiceError")]:
            raw.script(_connect_reply(len(chunk + end), chunk + end))
            raw.script(_connect_reply(1 << 30, chunk), last, pause=1.0)
            done = run_python(code, env=_PLAIN_MALLOC)
            assert done.returncode == 0, done.stderr
            grown_mib, got = done.stdout.strip().split(" ", 1)
            assert got == outcome
            assert int(grown_mib) <= 32, f"peak RSS grew by {grown_mib} MiB"
    finally:
        raw.close()


def _connect_reply(length, body):
    """A stream's head announcing `length` body bytes, then `body`."""
    return (b"HTTP/1.1 200 OK\r\ncontent-type: application/connect+proto\r\n"
            b"content-length: %d\r\n\r\n" % length) + body


def _envelope(flags, payload):
    return bytes([flags]) + len(payload).to_bytes(4, "big") + payload


def _varint(n):
    out = bytearray()
    while True:
        out.append((n & 0x7F) | (0x80 if n > 0x7F else 0))
        n >>= 7
        if not n:
            return bytes(out)


def test_list_directory_stream(peer, clients):
    fields, messages = clients
    expected = [fsm.DirectoryEntry(f"e{i}", i % 2 == 1, i, 1000 + i) for i in range(3)]
    assert fields.list_directory_stream("entries/3", recursive=True, max_results=2**31 - 1) == \
        expected
    assert messages.list_directory_stream(fsm.ListDirectoryStreamRequest("entries/3")) == expected
    assert fields.list_directory_stream("entries/0") == []
    sent = peer.message("ListDirectoryStreamRequest", envelopes(peer.requests(3)[0][2])[0])
    assert (sent.recursive, sent.max_results) == (True, 2**31 - 1)


def test_errors_from_the_service(peer, clients):
    fields, messages = clients
    cases = [
        # A unary error status is a transport failure of the call.
        (lambda: fields.get_file_metadata("err/not_found/gone"),
         "unavailable: request failed: Object not found: Client error with status 404 Not Found: "
         '{"code":"not_found","message":"gone"}'),
        # A stream's error arrives in its END_STREAM message.
        (lambda: fields.list_directory_stream("err/internal"), "internal"),
        (lambda: fields.download_file("chunks/2/4/err/permission_denied/no way"),
         "permission_denied: no way"),
        (lambda: messages.list_directory_stream(
            fsm.ListDirectoryStreamRequest("entries/2/err/aborted/x")), "aborted: x"),
    ]
    for call, text in cases:
        with pytest.raises(fsm.FileServiceError) as raised:
            call()
        assert str(raised.value) == "Files service request failed: " + text
    peer.requests(len(cases))


def test_base_url_prefix_query_and_404(peer):
    peer.requests()
    fields = fsm.FileServiceClient(peer.base + "/api?keep=1")
    messages = fsm.FilesServiceClient(peer.base + "/api?keep=1")
    calls = [(lambda: fields.get_file_metadata("a"), "GetFileMetadata"),
             (lambda: fields.upload_file("a", b""), "UploadFile"),
             (lambda: messages.download_file(fsm.DownloadFileRequest("a")), "DownloadFile")]
    for call, method in calls:
        with pytest.raises(fsm.FileServiceError) as raised:
            call()
        assert str(raised.value) == (
            "Files service request failed: unavailable: request failed: Object not found: Client "
            "error with status 404 Not Found: No Body")
        [(url, _, _)] = peer.requests(1)
        assert url == "/api" + SERVICE + method


def test_tokens(peer):
    # The peer's HTTP parser trims the trailing space of "Bearer ".
    for token, header in [("tok", "Bearer tok"), ("", "Bearer")]:
        fsm.FilesServiceClient(peer.base, token).delete_file(fsm.DeleteFileRequest("a"))
        [(_, headers, _)] = peer.requests(1)
        assert headers["authorization"] == header
    bad = fsm.FileServiceClient(peer.base, token="a\nb")
    with pytest.raises(fsm.FileServiceError, match="^Files service request failed: "):
        bad.delete_file("a")
    assert peer.requests() == []


def test_unknown_field_from_the_service(clients):
    fields, _ = clients
    got = fields.get_file_metadata("unknown")
    built = fsm.FileMetadata(got.path, got.file_size, got.last_modified, got.content_type,
                             got.etag, got.content_sha256)
    assert repr(got) == repr(built) and got != built
    assert fsm.ListDirectoryContentsResponse([fsm.DirectoryEntry("a")]) == \
        fsm.ListDirectoryContentsResponse([fsm.DirectoryEntry("a")])


class FileServiceClient:
    """CPython's own binding of the same signatures: the oracle of the binding texts."""

    def delete_file(self, path): ...

    def upload_file(self, path, data, content_type=None, content_sha256=None,
                    if_content_sha256=None, if_not_exists=False, if_etag=None): ...

    def download_file(self, path, offset=None, length=None): ...


class FilesServiceClient:
    def delete_file(self, request): ...


def test_binding_errors_read_as_cpython_s(peer, clients):
    fields, messages = clients
    cases = [
        (fields, FileServiceClient(), "delete_file", (), {}),
        (fields, FileServiceClient(), "upload_file", (), {}),
        (fields, FileServiceClient(), "upload_file", (), {"data": b""}),
        (fields, FileServiceClient(), "delete_file", (), {"nope": 1}),
        (fields, FileServiceClient(), "delete_file", ("a",), {"path": "b"}),
        (messages, FilesServiceClient(), "delete_file", (), {}),
    ]
    for ours, oracle, method, args, kwargs in cases:
        with pytest.raises(TypeError) as expected:
            getattr(oracle, method)(*args, **kwargs)
        with pytest.raises(TypeError) as raised:
            getattr(ours, method)(*args, **kwargs)
        assert str(raised.value) == str(expected.value)
        assert not hasattr(raised.value, "__notes__")
    # Counting positional arguments, the methods leave `self` out (CPython counts it
    # for a Python function).
    cases = [
        (lambda: fields.delete_file("a", "b"),
         "FileServiceClient.delete_file() takes 1 positional arguments but 2 were given"),
        (lambda: fields.download_file("a", 1, 2, 3),
         "FileServiceClient.download_file() takes from 1 to 3 positional arguments but 4 were "
         "given"),
        (lambda: messages.delete_file(None, None),
         "FilesServiceClient.delete_file() takes 1 positional arguments but 2 were given"),
    ]
    for call, text in cases:
        with pytest.raises(TypeError) as raised:
            call()
        assert str(raised.value) == text
    assert peer.requests() == []


def test_conversion_errors_make_no_call(peer, clients):
    fields, messages = clients
    cases = [
        (lambda: fields.upload_file("p", [256]), OverflowError,
         "out of range integral type conversion attempted", "data"),
        (lambda: fields.upload_file("p", "s"), TypeError, "Can't extract `str` to `Vec`", "data"),
        (lambda: fields.upload_file("p", 5), TypeError,
         "'int' object is not an instance of 'Sequence'", "data"),
        (lambda: fields.upload_file("p", b"", if_not_exists=None), TypeError,
         "'None' is not an instance of 'bool'", "if_not_exists"),
        (lambda: fields.upload_file("p", b"", if_not_exists=1), TypeError,
         "'int' object is not an instance of 'bool'", "if_not_exists"),
        (lambda: fields.delete_file(None), TypeError, "'None' is not an instance of 'str'", "path"),
        (lambda: fields.list_directory_stream("p", max_results=2**31), OverflowError,
         "out of range integral type conversion attempted", "max_results"),
        (lambda: fields.list_directory_contents("p", max_results=2**31), OverflowError,
         "out of range integral type conversion attempted", "max_results"),
        (lambda: fields.download_file("p", offset=2**63), OverflowError, None, "offset"),
        (lambda: messages.upload_file("s"), TypeError, "Can't extract `str` to `Vec`", "requests"),
        (lambda: messages.upload_file(x for x in []), TypeError,
         "'generator' object is not an instance of 'Sequence'", "requests"),
        (lambda: messages.upload_file([fsm.UploadFileRequest(), 1]), TypeError,
         "'int' object is not an instance of 'UploadFileRequest'", "requests"),
        (lambda: messages.delete_file(fsm.DeleteDirectoryRequest()), TypeError,
         "'DeleteDirectoryRequest' object is not an instance of 'DeleteFileRequest'", "request"),
        (lambda: messages.delete_file(None), TypeError,
         "'None' is not an instance of 'DeleteFileRequest'", "request"),
    ]
    for call, exc, text, note in cases:
        with pytest.raises(exc) as raised:
            call()
        if text is not None:
            assert str(raised.value) == text
        assert raised.value.__notes__ == [f"while processing '{note}'"]
    assert peer.requests() == []


def test_method_signatures():
    fields = fsm.FileServiceClient
    assert fields.upload_file.__text_signature__ == (
        "($self, path, data, content_type=None, content_sha256=None, if_content_sha256=None, "
        "if_not_exists=False, if_etag=None)")
    assert fields.list_directory_stream.__text_signature__ == (
        "($self, path, recursive=False, start_after=None, max_results=None)")
    assert fsm.FilesServiceClient.upload_file.__text_signature__ == "($self, requests)"
    assert fsm.FilesServiceClient.get_file_metadata.__doc__ is None
    names = ["upload_file", "download_file", "delete_file", "get_file_metadata",
             "create_directory", "delete_directory", "list_directory_contents",
             "list_directory_stream", "get_directory_metadata"]
    for cls in (fsm.FileServiceClient, fsm.FilesServiceClient):
        assert [k for k in vars(cls) if not k.startswith("__")] == names


@pytest.mark.parametrize("base_url,text", [
    ("abc", "relative URL without a base"),
    ("http://", "empty host"),
    ("http://h:99999/", "invalid port number"),
    ("http://[::1/", "invalid IPv6 address"),
    ("http://1.2.3.256/", "invalid IPv4 address"),
    ("http://a<b/", "invalid domain character"),
    ("http://xn--a/", "invalid international domain name"),
    ("mailto:a", "authority missing"),
    ("file:///tmp", "authority missing"),
    ("http://h/a|b", "invalid uri character"),
    ("a" * 65 + "://h/", "scheme too long"),
    ("http://h/" + "a" * 65600, "uri too long"),
])
def test_constructor_url_and_uri_errors(base_url, text):
    for cls in (fsm.FileServiceClient, fsm.FilesServiceClient):
        with pytest.raises(fsm.FileServiceError) as raised:
            cls(base_url)
        assert str(raised.value) == text


def test_constructor_argument_errors():
    with pytest.raises(TypeError) as raised:
        fsm.FileServiceClient(5)
    assert raised.value.__notes__ == ["while processing 'base_url'"]
    with pytest.raises(TypeError) as raised:
        fsm.FilesServiceClient("http://h/", token=1)
    assert raised.value.__notes__ == ["while processing 'token'"]
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'base_url'"):
        fsm.FileServiceClient()


def test_request_object_is_copied_before_the_call(peer, clients):
    _, messages = clients
    req = fsm.ListDirectoryStreamRequest("slow/300/entries/1")
    result = []
    thread = threading.Thread(target=lambda: result.append(messages.list_directory_stream(req)))
    thread.start()
    time.sleep(0.1)
    req.path = "entries/5"
    thread.join()
    assert len(result[0]) == 1


def test_threads_overlap_on_one_client(peer, clients):
    fields, _ = clients
    start = time.monotonic()
    results = []
    threads = [threading.Thread(target=lambda i=i: results.append(
        fields.get_file_metadata(f"slow/400/p{i}").path)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(results) == sorted(f"p{i}" for i in range(8))
    # Eight 400 ms calls in series would take 3.2 s.
    assert time.monotonic() - start < 2.0


def test_a_forked_child_uses_its_own_connections(peer):
    peer.command("clear")
    code = textwrap.dedent(f"""
        import os, signal, warnings
        warnings.simplefilter("ignore", DeprecationWarning)
        from quillbrook_sdk import quillbrook_client_py as u
        m = u.file_service_client_py
        client = m.FileServiceClient({peer.base!r})
        assert client.get_directory_metadata("parent-1").path == "parent-1"
        pid = os.fork()
        if pid == 0:
            signal.alarm(10)   # a child stuck on the parent's workers ends here
            ok = all(client.get_directory_metadata(p).path == p for p in ["child-1", "child-2"])
            os._exit(0 if ok else 1)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0
        assert client.get_directory_metadata("parent-2").path == "parent-2"
        print("ok")
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ok\n"
    port = {}
    for _ in range(200):   # the last record may land just after the reply
        records = json.loads(peer.command("requests"))
        if len(records) == 4:
            break
        time.sleep(0.01)
    for r in records:
        path = peer.message("GetDirectoryMetadataRequest", base64.b64decode(r["body"])).path
        port[path] = r["port"]
    assert port["parent-2"] == port["parent-1"]
    assert port["child-2"] == port["child-1"] != port["parent-1"]


def test_runtime_creation_failure_is_retried(peer):
    code = textwrap.dedent(f"""
        import os
        os.environ["QUILLBROOK_WORKER_THREADS"] = "many"
        from quillbrook_sdk import quillbrook_client_py as u
        m = u.file_service_client_py
        client = m.FilesServiceClient({peer.base!r})
        try:
            client.delete_file(m.DeleteFileRequest("a"))
        except RuntimeError as e:
            assert not isinstance(e, m.FileServiceError)
            print("first:", type(e).__name__)
        os.environ["QUILLBROOK_WORKER_THREADS"] = "2"
        print(client.delete_file(m.DeleteFileRequest("a")))
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "first: RuntimeError\nNone\n"
