"""QuillbrookClient against a scripted control-plane server (it records each
request and replays canned replies): construction, one row per method with
its request and result, errors, and several threads on one client."""
import json
import textwrap
import threading

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from conftest import run_python
from scripted_peer import WORKSPACE_ID as WS, ScriptedServer, ensure_reply, json_reply

cp = umbrella.quillbrook_control_plane_client_py


@pytest.fixture(scope="module")
def server():
    s = ScriptedServer()
    yield s
    s.close()


@pytest.fixture
def client(server):
    server.clear()
    server.reply_with(ensure_reply())
    c = cp.QuillbrookClient(server.url())
    server.clear()
    return c


def requests_without_headers(server):
    return [(m, p, json.loads(b) if b else None) for m, p, b, _ in server.recorded()]


# --- construction -----------------------------------------------------------------

def test_construction_ensures_the_workspace(server):
    server.clear()
    server.reply_with(ensure_reply(name="workspaces/w1", id=WS.upper()))
    c = cp.QuillbrookClient(server.url("/api"), workspace="w1")
    assert (c.id, c.name) == (WS, "workspaces/w1")
    [(method, path, body, headers)] = server.recorded()
    assert (method, path, json.loads(body)) == ("POST", "/api/v1/workspaces:ensure", {"name": "w1"})
    assert headers["content-type"] == "application/json"
    assert "authorization" not in headers
    with pytest.raises(AttributeError):
        c.id = "x"
    with pytest.raises(AttributeError):
        c.name = "x"

    server.clear()
    server.reply_with(ensure_reply())
    default = cp.QuillbrookClient(base_url=server.url())
    assert default.name == "workspaces/default"
    assert json.loads(server.recorded()[0][2]) == {"name": "workspaces/default"}
    server.clear()
    server.reply_with(ensure_reply())
    cp.QuillbrookClient(server.url(), None, "")
    assert server.recorded()[0][2] == "{}"


@pytest.mark.parametrize("token, authorization", [(None, None), ("", "Bearer"), ("t", "Bearer t")])
def test_tokens(server, token, authorization):
    server.clear()
    server.reply_with(ensure_reply(), json_reply({"name": "runs/1"}))
    c = cp.QuillbrookClient(server.url(), token)
    c.get_run("1")
    for _, _, _, headers in server.recorded():
        # The scripted server hands header values over stripped of trailing blanks.
        assert headers.get("authorization", "").rstrip() == (authorization or "")
        assert ("authorization" in headers) == (authorization is not None)


@pytest.mark.parametrize("token", ["a\nb", "a\x00", "\x7f", "a\rb"])
def test_a_token_with_a_control_character_never_reaches_the_server(server, token):
    server.clear()
    server.reply_with(ensure_reply())
    with pytest.raises(cp.ControlPlaneError, match="^HTTP client error: "):
        cp.QuillbrookClient(server.url(), token)
    assert server.recorded() == []


@pytest.mark.parametrize("args, kwargs, kind, message, note", [
    (("relative/path",), {}, cp.ControlPlaneError, "relative URL without a base", None),
    (("http://[::1",), {}, cp.ControlPlaneError, "invalid IPv6 address", None),
    (("http://h:99999/",), {}, cp.ControlPlaneError, "invalid port number", None),
    (("mailto:x",), {}, cp.ControlPlaneError,
     "malformed URL: relative URL with a cannot-be-a-base base", None),
    (("file:///tmp/x",), {}, cp.ControlPlaneError,
     "HTTP client error: Invalid HTTP request: builder error: URL scheme is not http or https: "
     "file:///tmp/x/v1/workspaces:ensure", None),
    ((1,), {}, TypeError, "'int' object is not an instance of 'str'", "base_url"),
    (("http://h/",), {"token": 5}, TypeError, "'int' object is not an instance of 'str'", "token"),
    (("http://h/",), {"workspace": None}, TypeError, "'None' is not an instance of 'str'", "workspace"),
    ((), {}, TypeError,
     "QuillbrookClient.__new__() missing 1 required positional argument: 'base_url'", None),
    (("a", "b", "c", "d"), {}, TypeError,
     "QuillbrookClient.__new__() takes from 1 to 3 positional arguments but 4 were given", None),
    (("a",), {"tokens": 1}, TypeError,
     "QuillbrookClient.__new__() got an unexpected keyword argument 'tokens'", None),
])
def test_construction_errors_send_nothing(server, args, kwargs, kind, message, note):
    server.clear()
    with pytest.raises(kind) as caught:
        cp.QuillbrookClient(*args, **kwargs)
    assert caught.value.args == (message,)
    assert getattr(caught.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)
    assert server.recorded() == []


@pytest.mark.parametrize("reply, message", [
    (ensure_reply(id=None), "workspace response is missing a valid UUID: missing id"),
    (ensure_reply(id="nope"), "workspace response is missing a valid UUID: nope: invalid character: found `n` at 1"),
    (json_reply({"error": "no"}, status=404), "HTTP client error: "),
    ({"status": 200, "body": "not json"}, "malformed response: "),
])
def test_construction_failures(server, reply, message):
    server.clear()
    server.reply_with(reply)
    with pytest.raises(cp.ControlPlaneError) as caught:
        cp.QuillbrookClient(server.url())
    assert caught.value.args[0].startswith(message)
    assert len(caught.value.args) == 1


# --- one row per method ----------------------------------------------------------------

RUN = {"name": "runs/r1", "uid": "u"}
CALL = {"name": "calls/c1", "run": "runs/r1"}
ATTEMPT = {"name": "attempts/a1", "call": "calls/c1", "number": 2}
ENDPOINT = {"name": "e", "displayName": "d", "spec": {"cpu": 2}}
EP_ID = "6f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b"


def reply_of(value):
    return json_reply(value)


REFUSED = "HTTP client error: Invalid HTTP request: builder error: "


ROWS = [
    # method and arguments, replies, requests (method, path, JSON body), result check
    (lambda c: c.create_run(cp.FunctionCall(), cp.ImageSpec(base="b"), cp.HardwareSpec(cpu=2)),
     [reply_of(RUN)],
     [("POST", f"/workspace/{WS}/runs",
       {"functionCall": {}, "workspaceId": WS, "imageSpec": {"base": "b"}, "hardwareSpec": {"cpu": 2}})],
     lambda r: type(r) is cp.Run and r.name == "runs/r1" and r.uid == "u"),
    (lambda c: c.create_run(cp.FunctionCall(), cp.ImageSpec(), cp.HardwareSpec(), {}, None, {}, None),
     [reply_of(RUN)],
     [("POST", f"/workspace/{WS}/runs",
       {"functionCall": {}, "workspaceId": WS, "imageSpec": {}, "hardwareSpec": {}})], None),
    (lambda c: c.create_run(
        call=cp.FunctionCall(function=cp.FunctionSpec(id="f")), image_spec=cp.ImageSpec(),
        hardware_spec=cp.HardwareSpec(provider=cp.ExecutionProvider.EXECUTION_PROVIDER_MODAL),
        environment_secrets={"K": cp.SecretKeyRef(secret="s", version=3)},
        sources=cp.WorkspaceSources(paths=["p"]), volumes={"v": "/mnt"},
        retry_strategy=cp.RetryStrategy(max_attempts=4)),
     [reply_of(RUN)],
     [("POST", f"/workspace/{WS}/runs",
       {"functionCall": {"function": {"id": "f"}}, "workspaceId": WS, "imageSpec": {},
        "hardwareSpec": {"provider": "EXECUTION_PROVIDER_MODAL"},
        "environmentSecrets": {"K": {"secret": "s", "version": "3"}},
        "sources": {"paths": ["p"]}, "volumes": {"v": "/mnt"}, "retryStrategy": {"maxAttempts": 4}})],
     None),
    (lambda c: c.get_run("r1"), [reply_of(RUN)], [("GET", "/v1/runs/r1", None)],
     lambda r: r.name == "runs/r1"),
    (lambda c: c.get_run(id=""), [reply_of(RUN)], [("GET", "/v1/runs/", None)], None),
    (lambda c: c.cancel_run("r1"), [reply_of(RUN)], [("POST", "/v1/runs/r1/cancel", {"id": "r1"})],
     lambda r: type(r) is cp.Run),
    (lambda c: c.cancel_run(""), [reply_of(RUN)], [("POST", "/v1/runs//cancel", {})], None),
    (lambda c: c.list_runs(),
     [reply_of({"runs": [RUN], "nextPageToken": "t1"}),
      reply_of({"runs": [], "next_page_token": "t2"}),
      reply_of({"runs": [RUN, {"name": "runs/r2"}]})],
     [("GET", f"/workspace/{WS}/runs", None),
      ("GET", f"/workspace/{WS}/runs?page_token=t1", None),
      ("GET", f"/workspace/{WS}/runs?page_token=t2", None)],
     lambda r: [x.name for x in r] == ["runs/r1", "runs/r1", "runs/r2"]),
    (lambda c: c.list_runs(page_size=10),
     [reply_of({"runs": [RUN] * 10, "nextPageToken": "t"})],
     [("GET", f"/workspace/{WS}/runs?page_size=10", None)], lambda r: len(r) == 10),
    (lambda c: c.list_runs(10),
     [reply_of({"runs": [RUN] * 4, "nextPageToken": "t"}),
      reply_of({"runs": [RUN] * 4, "nextPageToken": "u"}),
      reply_of({"runs": [RUN] * 4, "nextPageToken": "v"})],
     [("GET", f"/workspace/{WS}/runs?page_size=10", None),
      ("GET", f"/workspace/{WS}/runs?page_size=10&page_token=t", None),
      ("GET", f"/workspace/{WS}/runs?page_size=10&page_token=u", None)],
     lambda r: len(r) == 12),
    # The page budget never wraps: the most negative size still ends after one page.
    (lambda c: c.list_runs(page_size=-2**31), [reply_of({"runs": [RUN], "nextPageToken": "t"})],
     [("GET", f"/workspace/{WS}/runs?page_size=-2147483648", None)], lambda r: len(r) == 1),
    (lambda c: c.list_runs(page_size=True), [reply_of({})],
     [("GET", f"/workspace/{WS}/runs?page_size=1", None)], lambda r: r == []),
    (lambda c: c.get_call("calls/c1"), [reply_of(CALL)], [("GET", "/v1/calls/c1", None)],
     lambda r: type(r) is cp.Call and r.run == "runs/r1"),
    # A name stays a path: "?" and "#" in it never start a query or a fragment.
    (lambda c: c.get_call("calls/a?b#c"), [reply_of(CALL)], [("GET", "/v1/calls/a%3Fb%23c", None)],
     None),
    (lambda c: c.create_call("r1", cp.Call(name="x")), [reply_of(CALL)],
     [("POST", "/v1/runs/r1/calls", {"run": "runs/r1", "call": {"name": "x"}})],
     lambda r: r.name == "calls/c1"),
    (lambda c: c.create_call(run="runs/r1", call=cp.Call()), [reply_of(CALL)],
     [("POST", "/v1/runs/r1/calls", {"run": "runs/r1", "call": {}})], None),
    (lambda c: c.list_calls("r1"), [reply_of({"calls": [CALL]})],
     [("GET", "/v1/runs/r1/calls", None)], lambda r: [x.name for x in r] == ["calls/c1"]),
    (lambda c: c.list_calls("runs/r1", 2, ""),
     [reply_of({"calls": [CALL], "nextPageToken": "t"}), reply_of({"calls": [CALL], "nextPageToken": "u"})],
     [("GET", "/v1/runs/r1/calls?page_size=2&caller=", None),
      ("GET", "/v1/runs/r1/calls?page_size=2&page_token=t&caller=", None)],
     lambda r: len(r) == 2),
    (lambda c: c.cancel_call("calls/c1"), [reply_of(CALL)],
     [("POST", "/v1/calls/c1:cancel", {"name": "calls/c1"})], lambda r: type(r) is cp.Call),
    (lambda c: c.cancel_call(""), [reply_of(CALL)], [("POST", "/v1/:cancel", {})], None),
    (lambda c: c.get_attempt("attempts/a1"), [reply_of(ATTEMPT)],
     [("GET", "/v1/attempts/a1", None)], lambda r: type(r) is cp.Attempt and r.number == 2),
    (lambda c: c.create_attempt("", cp.Attempt()), [reply_of(ATTEMPT)],
     [("POST", "/v1//attempts", {"attempt": {}})], lambda r: r.name == "attempts/a1"),
    (lambda c: c.create_attempt("calls/c1", cp.Attempt(number=1)), [reply_of(ATTEMPT)],
     [("POST", "/v1/calls/c1/attempts", {"call": "calls/c1", "attempt": {"number": 1}})], None),
    (lambda c: c.list_attempts("calls/c1", page_size=1),
     [reply_of({"attempts": [ATTEMPT] * 3, "nextPageToken": "t"})],
     [("GET", "/v1/calls/c1/attempts?page_size=1", None)], lambda r: len(r) == 3),
    (lambda c: c.mark_attempt_claimed("attempts/a1", ""), [reply_of(ATTEMPT)],
     [("POST", "/v1/attempts/a1:claim", {"name": "attempts/a1"})], lambda r: type(r) is cp.Attempt),
    (lambda c: c.mark_attempt_claimed(name="", invocation_id=""), [reply_of(ATTEMPT)],
     [("POST", "/v1/:claim", {})], None),
    (lambda c: c.complete_attempt("attempts/a1", "i", error=""), [reply_of(ATTEMPT)],
     [("POST", "/v1/attempts/a1:complete", {"name": "attempts/a1", "invocationId": "i", "error": ""})],
     lambda r: type(r) is cp.Attempt),
    (lambda c: c.complete_attempt("a", "", output=cp.ExecutionValue(literal=cp.JsonValue("null")),
                                  error=None),
     [reply_of(ATTEMPT)], [("POST", "/v1/a:complete", {"name": "a", "output": {"literal": None}})],
     None),
    (lambda c: c.create_inference_endpoint("", "", cp.InferenceEndpointSpec()), [reply_of(ENDPOINT)],
     [("POST", f"/workspace/{WS}/inference-endpoints", {"workspaceId": WS, "spec": {}})],
     lambda r: type(r) is cp.InferenceEndpoint and r.spec.cpu == 2),
    (lambda c: c.create_inference_endpoint(
        "d", "x", cp.InferenceEndpointSpec(cpu=-1, hf_token_secret="",
                                           provider=cp.ExecutionProvider.EXECUTION_PROVIDER_UNSPECIFIED)),
     [reply_of(ENDPOINT)],
     [("POST", f"/workspace/{WS}/inference-endpoints",
       {"workspaceId": WS, "displayName": "d", "description": "x",
        "spec": {"cpu": -1, "hfTokenSecret": ""}})], None),
    (lambda c: c.list_inference_endpoints(),
     [reply_of({"inferenceEndpoints": [], "nextPageToken": "t"}),
      reply_of({"inference_endpoints": [ENDPOINT]})],
     [("GET", f"/workspace/{WS}/inference-endpoints", None),
      ("GET", f"/workspace/{WS}/inference-endpoints?page_token=t", None)],
     lambda r: [x.display_name for x in r] == ["d"]),
    (lambda c: c.list_inference_endpoints(2),
     [reply_of({"inferenceEndpoints": [ENDPOINT] * 2, "nextPageToken": "t"})],
     [("GET", f"/workspace/{WS}/inference-endpoints?page_size=2", None)], lambda r: len(r) == 2),
    *[(lambda c, form=form: c.get_inference_endpoint(form), [reply_of(ENDPOINT)],
       [("GET", f"/workspace/{WS}/inference-endpoints/{EP_ID}", None)],
       lambda r: type(r) is cp.InferenceEndpoint)
      for form in [EP_ID, EP_ID.replace("-", ""), EP_ID.upper(), "{" + EP_ID + "}",
                   "urn:uuid:" + EP_ID]],
    (lambda c: c.delete_inference_endpoint(id=EP_ID), [{"status": 204}],
     [("DELETE", f"/workspace/{WS}/inference-endpoints/{EP_ID}", None)], lambda r: r is None),
    (lambda c: c.delete_inference_endpoint(EP_ID), [{"status": 200, "body": "not json"}],
     [("DELETE", f"/workspace/{WS}/inference-endpoints/{EP_ID}", None)], lambda r: r is None),
]


@pytest.mark.parametrize("call, replies, expected, check", ROWS)
def test_method_requests_and_results(server, client, call, replies, expected, check):
    server.reply_with(*replies)
    result = call(client)
    assert requests_without_headers(server) == expected
    for method, _, body, headers in server.recorded():
        assert (headers.get("content-type") == "application/json") == (method == "POST")
    if check:
        assert check(result)


@pytest.mark.parametrize("call, replies, message", [
    (lambda c: c.get_run("missing"), [json_reply({"error": "no"}, status=404)], "HTTP client error: "),
    (lambda c: c.list_runs(),
     [reply_of({"runs": [RUN], "nextPageToken": "t"}), json_reply({}, status=404)],
     "HTTP client error: "),
    (lambda c: c.list_calls("r", 5),
     [reply_of({"calls": [CALL], "nextPageToken": "t"}), {"status": 200, "body": "[1"}],
     "malformed response: "),
    (lambda c: c.get_call("c"), [{"status": 200, "body": "{\"name\": 5}"}], "malformed response: "),
])
def test_failed_requests_raise_control_plane_error(server, client, call, replies, message):
    server.reply_with(*replies)
    with pytest.raises(cp.ControlPlaneError) as caught:
        call(client)
    assert caught.value.args[0].startswith(message) and len(caught.value.args) == 1


@pytest.mark.parametrize("call, listed, path", [
    (lambda c: c.list_runs(), "runs", f"/workspace/{WS}/runs"),
    (lambda c: c.list_runs(page_size=100), "runs", f"/workspace/{WS}/runs?page_size=100"),
    (lambda c: c.list_calls("r"), "calls", "/v1/runs/r/calls"),
    (lambda c: c.list_attempts("runs/r/calls/c"), "attempts", "/v1/runs/r/calls/c/attempts"),
    (lambda c: c.list_inference_endpoints(), "inferenceEndpoints",
     f"/workspace/{WS}/inference-endpoints"),
])
@pytest.mark.parametrize("tokens", [["t", "t"], ["a", "b", "a"]])
def test_a_repeated_page_token_ends_every_list(server, client, call, listed, path, tokens):
    """A server that answers with a token it was already sent (the one just
    sent, or one from pages back) would be asked for the same pages forever;
    the list fails at the repeat instead."""
    server.reply_with(*[reply_of({listed: [{}], "nextPageToken": t}) for t in tokens],
                      reply_of({listed: [{}]}))
    with pytest.raises(cp.ControlPlaneError) as caught:
        call(client)
    assert caught.value.args == ("malformed response: the server repeated the page token "
                                 f'"{tokens[-1]}" it was sent, so the listing would never end',)
    sep = "&" if "?" in path else "?"
    assert [p for _, p, _, _ in server.recorded()] == (
        [path] + [f"{path}{sep}page_token={t}" for t in tokens[:-1]])


@pytest.mark.parametrize("call, kind, message, note", [
    (lambda c: c.get_inference_endpoint(""), ValueError, "invalid length: found 0", None),
    (lambda c: c.delete_inference_endpoint("workspace/x/inference-endpoints/y"), ValueError, None, None),
    (lambda c: c.get_inference_endpoint(None), TypeError, "'None' is not an instance of 'str'", "id"),
    (lambda c: c.list_runs(page_size=2**31), OverflowError,
     "out of range integral type conversion attempted", "page_size"),
    (lambda c: c.list_calls("r", page_size="1"), TypeError, None, "page_size"),
    (lambda c: c.create_run(cp.Call(), cp.ImageSpec(), cp.HardwareSpec()), TypeError,
     "'Call' object is not an instance of 'FunctionCall'", "call"),
    (lambda c: c.create_run(cp.FunctionCall(), None, cp.HardwareSpec()), TypeError,
     "'None' is not an instance of 'ImageSpec'", "image_spec"),
    (lambda c: c.create_run(cp.FunctionCall(), cp.ImageSpec(), cp.HardwareSpec(),
                            environment_secrets={"a": 1}), TypeError, None, "environment_secrets"),
    (lambda c: c.create_run(cp.FunctionCall(), cp.ImageSpec(), cp.HardwareSpec(),
                            volumes=["x"]), TypeError, "'list' object is not an instance of 'dict'",
     "volumes"),
    (lambda c: c.create_call("r", None), TypeError, "'None' is not an instance of 'Call'", "call"),
    (lambda c: c.get_call(b"x"), TypeError, "'bytes' object is not an instance of 'str'", "name"),
    (lambda c: c.get_call("\ud800"), UnicodeEncodeError, None, "name"),
    (lambda c: c.complete_attempt("a", "b"), ValueError, "provide exactly one of output or error", None),
    (lambda c: c.complete_attempt("a", "b", output=cp.ExecutionValue(), error="e"), ValueError,
     "provide exactly one of output or error", None),
    (lambda c: c.complete_attempt("a", "b", output=1, error="e"), TypeError,
     "'int' object is not an instance of 'ExecutionValue'", "output"),
    (lambda c: c.complete_attempt("a", "b", "c"), TypeError,
     "QuillbrookClient.complete_attempt() takes 2 positional arguments but 3 were given", None),
    (lambda c: c.get_run(), TypeError,
     "QuillbrookClient.get_run() missing 1 required positional argument: 'id'", None),
    (lambda c: c.list_calls("r", run="s"), TypeError,
     "QuillbrookClient.list_calls() got multiple values for argument 'run'", None),
    # A name holding a dot segment or a control character would reach another
    # resource, or silently another name.
    (lambda c: c.get_run("../../x"), cp.ControlPlaneError,
     REFUSED + 'resource name "../../x" holds a dot segment', None),
    (lambda c: c.get_run("a\r\nb"), cp.ControlPlaneError,
     REFUSED + 'resource name "a\\r\\nb" holds a control character', None),
    (lambda c: c.cancel_call("runs/r/calls/%2E%2E"), cp.ControlPlaneError,
     REFUSED + 'resource name "runs/r/calls/%2E%2E" holds a dot segment', None),
    (lambda c: c.list_attempts("runs/r/..%2Fx"), cp.ControlPlaneError,
     REFUSED + 'resource name "runs/r/..%2Fx" holds a dot segment', None),
])
def test_argument_errors_send_nothing(server, client, call, kind, message, note):
    with pytest.raises(kind) as caught:
        call(client)
    if message is not None:
        assert str(caught.value) == message
    assert getattr(caught.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)
    assert server.recorded() == []


def test_arguments_are_copied_before_the_request(server, client):
    spec = cp.InferenceEndpointSpec(cpu=1)
    server.reply_with(reply_of(ENDPOINT))
    endpoint = client.create_inference_endpoint("d", "", spec)
    spec.cpu = 7
    assert endpoint.spec.cpu == 2 and spec.cpu == 7
    call = cp.Call(name="x")
    server.reply_with(reply_of(CALL))
    created = client.create_call("r", call)
    assert created is not call and call.name == "x"


# --- threads ----------------------------------------------------------------------

def test_eight_threads_share_one_client_while_python_keeps_running(server, client):
    # The server holds each reply until all eight requests are in flight at
    # once (else they fail with 409): the calls overlap by construction,
    # however slowly a loaded machine starts the threads.
    server.reply_with(json_reply(RUN, together=8, delay=0.1, times=8))
    results, errors, ticks = [], [], [0]
    done = threading.Event()

    def call():
        try:
            results.append(client.get_run("r1").name)
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    def spin():
        while not done.is_set():
            ticks[0] += 1

    spinner = threading.Thread(target=spin)
    spinner.start()
    threads = [threading.Thread(target=call) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ticks_during_calls = ticks[0]
    done.set()
    spinner.join()
    assert errors == [] and results == ["runs/r1"] * 8
    assert ticks_during_calls > 1000


# --- fork --------------------------------------------------------------------------

def test_a_forked_child_uses_fresh_connections(server):
    server.clear()
    server.set_default(json_reply(RUN))
    server.reply_with(ensure_reply())
    code = textwrap.dedent(f"""
        import os, signal, warnings
        warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
        import quillbrook_sdk.quillbrook_client_py as umbrella
        cp = umbrella.quillbrook_control_plane_client_py
        client = cp.QuillbrookClient({server.url()!r})
        client.get_run("parent-before")
        pid = os.fork()
        if pid == 0:
            signal.alarm(10)   # a child stuck on the parent's workers ends here
            client.get_run("child-1")
            client.get_run("child-2")
            os._exit(0)
        client.get_run("parent-after")
        _, status = os.waitpid(pid, 0)
        client.get_run("parent-last")
        print(os.waitstatus_to_exitcode(status))
    """)
    try:
        done = run_python(code)
    finally:
        server.set_default({"status": 200, "body": "ok"})
    assert done.stdout.strip() == "0", done.stderr
    connection = {path: r["connection"] for r in server.requests()
                  for path in [r["path"]]}
    parent = {connection["/v1/runs/parent-before"], connection["/v1/runs/parent-after"],
              connection["/v1/runs/parent-last"]}
    child = {connection["/v1/runs/child-1"], connection["/v1/runs/child-2"]}
    # Each process keeps to one connection of its own.
    assert len(parent) == 1 and len(child) == 1 and parent != child


