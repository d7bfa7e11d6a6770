"""The control-plane module's surface: its members and their order, its
exception, and the ten functions that encode and decode payloads and request
bodies without touching the network."""
import ast
import inspect
import os
import pathlib
import struct
import textwrap

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from conftest import BUILD_DIR, run_python
from scripted_peer import ScriptedServer, ensure_reply
from test_startup import standalone_dir

cp = umbrella.quillbrook_control_plane_client_py

ALL = [
    "_decode_call", "_decode_execution_spec", "_decode_execution_value", "_encode_call",
    "_encode_complete_attempt_request", "_encode_create_attempt_request",
    "_encode_create_call_request", "_encode_execution_spec", "_encode_execution_value",
    "_encode_mark_attempt_claimed_request", "ControlPlaneError",
    "JsonValue", "AcceleratorSpec", "Attempt", "AttemptState", "AwsCredentials", "Call",
    "CallState", "ComputeSpec", "Execution", "ExecutionArguments", "ExecutionProvider",
    "ExecutionValue", "FunctionCall", "FunctionSource", "FunctionSpec", "GcsCredentials",
    "HardwareSpec", "ImageSpec", "InMemory", "InferenceEndpoint", "InferenceEndpointSpec",
    "InferenceEndpointStatus", "LocalFilepath", "QuillbrookClient", "Principal", "RetryStrategy",
    "Run", "RunState", "SecretKeyRef", "SerializedExecutionValue", "UvPipInstall", "Workspace",
    "WorkspaceSources", "WorkspaceState", "Timestamp",
]


def test_all_lists_the_forty_six_members_in_order():
    assert cp.__all__ == ALL
    for name in ALL:
        assert getattr(cp, name) is not None


def test_control_plane_error_class():
    error = cp.ControlPlaneError
    assert error.__mro__ == (error, Exception, BaseException, object)
    assert error.__doc__ == "A control-plane client request failed."
    assert error.__module__ == "quillbrook_control_plane_client_py"
    assert error.__name__ == "ControlPlaneError"
    assert str(error("m")) == "m" and error("m").args == ("m",)


def test_standalone_import_shares_the_class_objects(tmp_path, extension_path):
    folder = standalone_dir(tmp_path, extension_path)
    code = textwrap.dedent(f"""
        import quillbrook_sdk.quillbrook_client_py as umbrella
        import quillbrook_control_plane_client_py as standalone
        sub = umbrella.quillbrook_control_plane_client_py
        assert standalone is not sub
        assert standalone.ControlPlaneError is sub.ControlPlaneError
        assert standalone.QuillbrookClient is sub.QuillbrookClient
        try:
            standalone.QuillbrookClient("relative/path")
        except sub.ControlPlaneError as e:
            assert e.args == ("relative URL without a base",)
        print("ok")
    """)
    path = os.pathsep.join([str(folder), str(BUILD_DIR.resolve() / "python")])
    done = run_python(code, cwd=folder, env={"PYTHONPATH": path})
    assert done.stdout.strip() == "ok", done.stderr


def test_text_signatures_and_docs():
    assert cp._decode_call.__text_signature__ == "(payload)"
    assert cp._decode_call.__doc__ is None
    assert cp._decode_call.__module__ == "quillbrook_control_plane_client_py"
    assert (cp._encode_complete_attempt_request.__text_signature__
            == "(name, invocation_id, *, output=None, error=None)")
    client = cp.QuillbrookClient
    assert client.__text_signature__ == "(base_url, token=None, workspace=...)"
    assert client.__doc__ == "" and client.__module__ == "builtins"
    assert client.create_run.__text_signature__ == (
        "($self, call, image_spec, hardware_spec, environment_secrets=None, sources=None, "
        "volumes=None, retry_strategy=None)")
    assert client.complete_attempt.__text_signature__ == (
        "($self, name, invocation_id, *, output=None, error=None)")
    methods = [n for n, v in vars(client).items() if callable(v) and not n.startswith("_")]
    assert methods == [
        "create_inference_endpoint", "list_inference_endpoints", "get_inference_endpoint",
        "delete_inference_endpoint", "create_run", "list_runs", "get_run", "cancel_run",
        "get_call", "create_call", "list_calls", "cancel_call", "get_attempt", "create_attempt",
        "mark_attempt_claimed", "complete_attempt", "list_attempts"]
    with pytest.raises(TypeError):
        class Sub(client):
            pass


def test_import_sets_up_no_runtime_and_the_first_client_one_without_a_thread():
    # The runtime (an epoll set per worker) comes with the first client, not
    # the import; its workers start no thread for a call that runs on the
    # calling thread.
    server = ScriptedServer()
    server.reply_with(ensure_reply())
    code = textwrap.dedent(f"""
        import os
        def threads():
            return len(os.listdir("/proc/self/task"))
        def epoll_sets():
            count = 0
            for fd in os.listdir("/proc/self/fd"):
                try:
                    count += os.readlink(f"/proc/self/fd/{{fd}}") == "anon_inode:[eventpoll]"
                except OSError:
                    pass   # the listing's own descriptor, closed by now
            return count
        before = threads(), epoll_sets()
        import quillbrook_sdk.quillbrook_client_py as umbrella
        cp = umbrella.quillbrook_control_plane_client_py
        cp._encode_execution_spec(cp.Execution())
        after_import = threads(), epoll_sets()
        cp.QuillbrookClient({server.url()!r})
        print(*before, *after_import, threads(), epoll_sets())
    """)
    try:
        done = run_python(code, env={"QUILLBROOK_WORKER_THREADS": "2"})
    finally:
        server.close()
    threads_before, sets_before, threads_imported, sets_imported, threads_after, sets_after = (
        map(int, done.stdout.split()))
    assert (threads_imported, sets_imported) == (threads_before, sets_before)
    assert sets_after == sets_imported + 2
    assert threads_after == threads_imported


# --- payload codecs -------------------------------------------------------------

def h(text):
    return bytes.fromhex(text.replace(" ", ""))


@pytest.mark.parametrize("spec, golden", [
    (cp.Execution(), ""),
    (cp.Execution(image_spec=cp.ImageSpec()), "52 00"),
    (cp.Execution(compute=cp.ComputeSpec(cpu=-1)), "1a 0b 08 ffffffffffffffffff 01"),
    (cp.Execution(image_spec=cp.ImageSpec(python_version="")), "52 02 1a 00"),
    (cp.Execution(environment_secrets={"": cp.SecretKeyRef()}), "2a 04 0a 00 12 00"),
    (cp.Execution(image="i", provider=cp.ExecutionProvider.EXECUTION_PROVIDER_MODAL,
                  runtime_generation=2,
                  image_spec=cp.ImageSpec(steps=[cp.UvPipInstall(packages=["a", ""])])),
     "0a 01 69 30 01 48 02 52 07 12 05 0a 01 61 0a 00"),
])
def test_execution_spec_golden_bytes_round_trip(spec, golden):
    encoded = cp._encode_execution_spec(spec)
    assert type(encoded) is bytes and encoded == h(golden)
    decoded = cp._decode_execution_spec(encoded)
    assert type(decoded) is cp.Execution and decoded == spec
    assert cp._encode_execution_spec(spec=decoded) == encoded


def test_execution_spec_reading_rules():
    absent = cp._decode_execution_spec(h("52 00"))
    assert absent.image_spec.python_version is None
    assert cp._decode_execution_spec(h("52 02 1a 00")).image_spec.python_version == ""
    # A provider number without a member survives the round trip.
    seven = cp._decode_execution_spec(h("30 07"))
    assert cp._encode_execution_spec(seven) == h("30 07")
    # A second occurrence of compute merges into the first.
    merged = cp._decode_execution_spec(h("1a 02 08 04  1a 04 12 02 10 02"))
    assert merged.compute == cp.ComputeSpec(cpu=4, accelerator=cp.AcceleratorSpec(count=2))
    # Undefined fields of every wire type (and a group) come back after field 10.
    for extra in ["58 05", "59 0102030405060708", "5a 01 78", "5d 01020304", "5b 08 01 5c"]:
        payload = h("52 00" + extra)
        assert cp._encode_execution_spec(cp._decode_execution_spec(payload)) == payload


@pytest.mark.parametrize("decode", [cp._decode_call, cp._decode_execution_spec,
                                    cp._decode_execution_value])
@pytest.mark.parametrize("payload, text", [
    ("0a", "unexpected end of buffer"),
    ("0a 05 61", "unexpected end of buffer"),
    ("08 ffffffffffffffffffff01", None),
    ("ffffffffffffffffffffff", "varint exceeded maximum length of 10 bytes"),
    ("0e", "invalid wire type: 6"),
    ("f4 01", "invalid wire type: 4"),
    ("00", "invalid field number"),
    ("f3 01 ec 01", "invalid end-group tag: field number 29"),
])
def test_decode_errors_share_one_prefix(decode, payload, text):
    if text is None:  # field 1 is a string or message in every decoder
        with pytest.raises(ValueError, match="^invalid Call execution payload: wire type mismatch on field 1: expected 2, got 0$"):
            decode(h(payload))
        return
    with pytest.raises(ValueError) as caught:
        decode(h(payload))
    assert caught.value.args == ("invalid Call execution payload: " + text,)


def test_decode_invalid_utf8_and_nesting():
    with pytest.raises(ValueError, match="^invalid Call execution payload: invalid UTF-8 in string field$"):
        cp._decode_execution_spec(h("0a 01 ff"))
    deep = h("5b" * 101 + "5c" * 101)
    with pytest.raises(ValueError, match="recursion limit exceeded$"):
        cp._decode_execution_spec(deep)


def test_empty_payloads_decode_to_defaults():
    assert cp._decode_call(b"") == cp.Call()
    assert cp._decode_execution_spec(b"") == cp.Execution()
    value = cp._decode_execution_value(b"")
    assert value.literal is None and value.serialized is None


def test_call_and_value_round_trip():
    call = cp.Call(name="calls/1", caller="", state=cp.CallState.STATE_SNAPSHOTTED,
                   volumes={"v": "w"}, output=cp.ExecutionValue(literal=cp.JsonValue('[1, "x", null]')))
    assert cp._decode_call(cp._encode_call(call)) == call
    value = cp.ExecutionValue(serialized=cp.SerializedExecutionValue(module="m", serialized_value=b"\0"))
    assert cp._decode_execution_value(cp._encode_execution_value(value)) == value

    class Payload(bytes):
        pass
    assert cp._decode_call(Payload(cp._encode_call(call))) == call


@pytest.mark.parametrize("call, param, arg", [
    (cp._decode_call, "payload", bytearray(b"")),
    (cp._decode_execution_spec, "payload", memoryview(b"")),
    (cp._decode_execution_value, "payload", "text"),
    (cp._encode_call, "call", cp.Execution()),
    (cp._encode_execution_spec, "spec", None),
    (cp._encode_execution_value, "value", cp.Call()),
])
def test_payload_argument_types(call, param, arg):
    with pytest.raises(TypeError) as caught:
        call(arg)
    assert caught.value.__notes__ == [f"while processing '{param}'"]


def test_function_binding_messages():
    with pytest.raises(TypeError, match=r"^_decode_call\(\) missing 1 required positional argument: 'payload'$"):
        cp._decode_call()
    with pytest.raises(TypeError, match=r"^_encode_call\(\) got an unexpected keyword argument 'x'$"):
        cp._encode_call(x=1)
    with pytest.raises(TypeError, match=r"^_encode_complete_attempt_request\(\) takes 2 positional arguments but 3 were given$"):
        cp._encode_complete_attempt_request("a", "b", cp.ExecutionValue())


# --- request bodies --------------------------------------------------------------

def body(data):
    assert type(data) is bytes
    return data.decode()


def test_claim_and_complete_bodies():
    claim = cp._encode_mark_attempt_claimed_request
    assert body(claim("", "")) == "{}"
    assert body(claim("", "i")) == '{"invocationId":"i"}'
    assert body(claim(name="a", invocation_id="i")) == '{"name":"a","invocationId":"i"}'
    complete = cp._encode_complete_attempt_request
    assert body(complete("", "", error="")) == '{"error":""}'
    assert body(complete("", "", output=cp.ExecutionValue())) == '{"output":{}}'
    assert body(complete("n", "i", output=None, error="boom")) == (
        '{"name":"n","invocationId":"i","error":"boom"}')
    assert body(complete("n", "", output=cp.ExecutionValue(literal=cp.JsonValue('{"a": 1.5}')))) == (
        '{"name":"n","output":{"literal":{"a":1.5}}}')
    for kwargs in [{}, {"output": cp.ExecutionValue(), "error": "e"}]:
        with pytest.raises(ValueError, match="^provide exactly one of output or error$"):
            complete("n", "i", **kwargs)
    with pytest.raises(TypeError) as caught:
        complete("n", "i", output=cp.Call(), error="e")
    assert caught.value.__notes__ == ["while processing 'output'"]


def test_create_call_bodies():
    create = cp._encode_create_call_request
    assert body(create("", cp.Call())) == '{"call":{}}'
    assert body(create("abc", cp.Call())) == '{"run":"abc","call":{}}'
    call = cp.Call(
        name="", caller="", run="runs/r", position_in_caller=3,
        function_call=cp.FunctionCall(function=cp.FunctionSpec(id="f", payload=b"\x01"),
                                      arguments=cp.ExecutionArguments(positional=[cp.ExecutionValue()])),
        state=cp.CallState.STATE_SNAPSHOTTED, latest_attempt="a\"\t\x01",
        create_time=cp.Timestamp(seconds=0, nanos=5000000),
        principal=cp.Principal(user_id="u", email_verified=False),
        sources=cp.WorkspaceSources(paths=["p"]), retry_strategy=cp.RetryStrategy(),
    )
    assert body(create("runs/r", call)) == (
        '{"run":"runs/r","call":{"caller":"","run":"runs/r","positionInCaller":3,'
        '"functionCall":{"function":{"id":"f","payload":"AQ=="},"arguments":{"positional":[{}]}},'
        '"state":"STATE_SNAPSHOTTED","latestAttempt":"a\\"\\t\\u0001",'
        '"createTime":"1970-01-01T00:00:00.005Z","principal":{"userId":"u","emailVerified":false},'
        '"sources":{"paths":["p"]},"retryStrategy":{}}}')


def test_create_attempt_body():
    attempt = cp.Attempt(
        call="calls/c", state=cp.AttemptState.STATE_UNSPECIFIED,
        execution=cp.Execution(environment_secrets={"E": cp.SecretKeyRef(secret="s", version=-5)}),
    )
    assert body(cp._encode_create_attempt_request("", attempt)) == (
        '{"attempt":{"call":"calls/c","execution":{"environmentSecrets":'
        '{"E":{"secret":"s","version":"-5"}}}}}')


@pytest.mark.parametrize("record, text", [
    (cp.Call(create_time=cp.Timestamp(seconds=0, nanos=-1)),
     "invalid Timestamp: nanos -1 is outside [0, 999999999]"),
    (cp.Call(finish_time=cp.Timestamp(seconds=253402300800)),
     "invalid Timestamp: seconds 253402300800 is outside [-62135596800, 253402300799]"),
    (cp.Call(output=cp._decode_execution_value(
        cp._encode_execution_value(cp.ExecutionValue(literal=cp.JsonValue("1.5"))).replace(
            struct.pack("<d", 1.5), struct.pack("<d", float("nan"))))),
     "Value.number_value must be finite; NaN and Infinity are not valid JSON numbers"),
])
def test_unwritable_values(record, text):
    with pytest.raises(ValueError) as caught:
        cp._encode_create_call_request("r", record)
    assert caught.value.args == ("invalid Call execution payload: " + text,)


def test_arguments_are_copied_not_kept():
    call = cp.Call(name="a")
    encoded = cp._encode_call(call)
    call.name = "b"
    assert cp._decode_call(encoded).name == "a"


# --- type information ----------------------------------------------------------------

STUB = (pathlib.Path(__file__).parents[2] / "python" / "quillbrook_sdk" / "quillbrook_client_py"
        / "_quillbrook_control_plane_client_py.pyi")


def test_type_information_matches_the_module():
    tree = ast.parse(STUB.read_text())
    [stub_all] = [n.value for n in tree.body if isinstance(n, ast.Assign)
                  and n.targets[0].id == "__all__"]
    assert ast.literal_eval(stub_all) == ALL
    defined = {n.name: n for n in tree.body if isinstance(n, (ast.ClassDef, ast.FunctionDef))}
    assert set(defined) == set(ALL)
    for name in ALL:
        node, runtime = defined[name], getattr(cp, name)
        if isinstance(node, ast.FunctionDef):
            params = [a.arg for a in node.args.args + node.args.kwonlyargs]
            assert params == list(inspect.signature(runtime).parameters), name
            continue
        final = any(getattr(d, "id", None) == "final" for d in node.decorator_list)
        assert final == (name != "ControlPlaneError"), name
        members = [n for n in node.body if isinstance(n, ast.FunctionDef)]
        properties = [m.name for m in members if any(getattr(d, "id", None) == "property"
                                                    for d in m.decorator_list)]
        runtime_properties = [k for k, v in vars(runtime).items()
                              if type(v).__name__ == "getset_descriptor" and not k.startswith("__")]
        assert properties == runtime_properties, name
        methods = [m.name for m in members if not m.decorator_list and not m.name.startswith("__")]
        runtime_methods = [k for k, v in vars(runtime).items()
                           if type(v).__name__ == "method_descriptor" and not k.startswith("__")]
        assert methods == runtime_methods, name
        finals = [a.target.id for a in node.body if isinstance(a, ast.AnnAssign)
                  and getattr(a.annotation.value, "id", None) == "Final"]
        assert finals == [k for k, v in vars(runtime).items() if type(v) is runtime], name
