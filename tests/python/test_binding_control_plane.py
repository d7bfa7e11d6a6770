"""The control-plane record and enum classes, each a table entry of the binding engine."""
import os
import textwrap

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella

from conftest import run_python
from test_startup import standalone_dir

cp = umbrella.quillbrook_control_plane_client_py

SIGNATURES = {
    "AcceleratorSpec": "kind, count",
    "Attempt": "name, call, number, state, execution, preparation, invocation_id, output, error, "
               "create_time, start_time, update_time, finish_time",
    "AwsCredentials": "access_key_id, secret_access_key, session_token, region, endpoint, "
                      "virtual_hosted_style",
    "Call": "name, caller, run, position_in_caller, function_call, state, attempt_count, "
            "latest_attempt, output, error, create_time, start_time, update_time, finish_time, "
            "principal, workload_credential, sources, volumes, retry_strategy",
    "ComputeSpec": "cpu, accelerator",
    "Execution": "provider, image, compute, environment_secrets, resolved_image, python_version, "
                 "runtime_generation, image_spec",
    "ExecutionArguments": "positional, keyword",
    "ExecutionValue": "literal, serialized",
    "FunctionCall": "function, arguments",
    "FunctionSource": "module, qualname, source_path, text, source_sha256, status, parameter_names",
    "FunctionSpec": "id, payload, serialization_python_version, source",
    "GcsCredentials": "service_account_key, base_url",
    "HardwareSpec": "provider, cpu, accelerator",
    "ImageSpec": "base, steps, python_version",
    "InMemory": "",
    "InferenceEndpoint": "name, display_name, description, spec, status, error_message, "
                         "openai_base_url, create_time, update_time",
    "InferenceEndpointSpec": "served_model_name, cpu, memory_mib, max_num_seqs, gpu, repo_id, "
                             "revision, hf_token_secret, provider",
    "LocalFilepath": "filepath",
    "Principal": "organization_id, user_id, email, email_verified",
    "RetryStrategy": "max_attempts",
    "Run": "name, uid, state, root_call, output, created_by, create_time, update_time, error",
    "SecretKeyRef": "secret, key, version",
    "SerializedExecutionValue": "module, qualname, serialized_value",
    "UvPipInstall": "packages",
    "Workspace": "name, id, managed_root, state, error_message, comment, organization_id, "
                 "created_at, created_by, updated_at, updated_by, s3, gcs, local_filepath, in_memory",
    "WorkspaceSources": "paths",
}

ENUMS = {
    "RunState": ["STATE_UNSPECIFIED", "STATE_RECEIVED", "STATE_RUNNING", "STATE_COMPLETED",
                 "STATE_FAILED", "STATE_CANCELLED"],
    "CallState": ["STATE_SNAPSHOTTED", "STATE_AVAILABLE", "STATE_CLAIMED", "STATE_COMPLETED",
                  "STATE_FAILED_WITH_PLANNED_RETRY", "STATE_FAILED", "STATE_CANCELLED"],
    "AttemptState": ["STATE_UNSPECIFIED", "STATE_AVAILABLE", "STATE_CLAIMED", "STATE_COMPLETED",
                     "STATE_FAILED_WITH_PLANNED_RETRY", "STATE_FAILED", "STATE_CANCELLED"],
    "WorkspaceState": ["STATE_UNSPECIFIED", "STATE_CREATING", "STATE_ACTIVE", "STATE_FAILED"],
    "ExecutionProvider": ["EXECUTION_PROVIDER_UNSPECIFIED", "EXECUTION_PROVIDER_MODAL",
                          "EXECUTION_PROVIDER_SAGEMAKER", "EXECUTION_PROVIDER_QUILLBROOK"],
    "InferenceEndpointStatus": [
        "INFERENCE_ENDPOINT_STATUS_" + s for s in
        ["UNSPECIFIED", "PENDING", "PROVISIONING", "SNAPSHOTTING", "READY", "DELETING", "FAILED"]],
}


def test_module_lists_the_classes_in_published_order():
    assert cp.__all__ == [
        "JsonValue", "AcceleratorSpec", "Attempt", "AttemptState", "AwsCredentials", "Call",
        "CallState", "ComputeSpec", "Execution", "ExecutionArguments", "ExecutionProvider",
        "ExecutionValue", "FunctionCall", "FunctionSource", "FunctionSpec", "GcsCredentials",
        "HardwareSpec", "ImageSpec", "InMemory", "InferenceEndpoint", "InferenceEndpointSpec",
        "InferenceEndpointStatus", "LocalFilepath", "Principal", "RetryStrategy", "Run",
        "RunState", "SecretKeyRef", "SerializedExecutionValue", "UvPipInstall", "Workspace",
        "WorkspaceSources", "WorkspaceState", "Timestamp"]


@pytest.mark.parametrize("name, params", SIGNATURES.items())
def test_record_class_surface(name, params):
    cls = getattr(cp, name)
    names = [p for p in params.split(", ") if p]
    assert (cls.__module__, cls.__name__, cls.__doc__) == ("builtins", name, "")
    assert cls.__text_signature__ == "(" + ", ".join(p + "=None" for p in names) + ")"
    assert [n for n, v in vars(cls).items() if type(v).__name__ == "getset_descriptor"] == names
    obj = cls()
    assert obj == cls(*([None] * len(names)))
    assert repr(obj).startswith(name)
    with pytest.raises(TypeError):
        hash(obj)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    for prop in names:
        with pytest.raises(AttributeError, match="^property has no deleter$"):
            delattr(obj, prop)


@pytest.mark.parametrize("name, members", ENUMS.items())
def test_enum_class_surface(name, members):
    cls = getattr(cp, name)
    assert cls.__doc__ is None and cls.__module__ == "builtins"
    for number, member in enumerate(members):
        value = getattr(cls, member)
        assert int(value) == number and value == number and repr(value) == f"{name}.{member}"
        assert value is getattr(cls, member)
    with pytest.raises(TypeError):
        cls()


def error_of(call):
    try:
        call()
    except Exception as e:  # noqa: BLE001
        return type(e), str(e), getattr(e, "__notes__", [])
    return None


def test_call_construction_and_argument_errors():
    assert cp.Call() == cp.Call(None, None) and cp.Call(name=None).name == ""
    assert error_of(lambda: cp.Call(position_in_caller=-1)) == (
        OverflowError, "out of range integral type conversion attempted",
        ["while processing 'position_in_caller'"])
    assert error_of(lambda: cp.Call(name=5)) == (
        TypeError, "'int' object is not an instance of 'str'", ["while processing 'name'"])
    assert error_of(lambda: cp.Call(*range(1, 21)))[:2] == (
        TypeError, "Call.__new__() takes from 0 to 19 positional arguments but 20 were given")
    assert error_of(lambda: cp.Call("a", name="b"))[1] == (
        "Call.__new__() got multiple values for argument 'name'")
    assert error_of(lambda: cp.InMemory(1))[1] == (
        "InMemory.__new__() takes 0 positional arguments but 1 was given")
    c = cp.Call(caller="x")
    assert error_of(lambda: setattr(c, "name", None)) == (
        TypeError, "'None' is not an instance of 'str'", ["while processing 'value'"])
    c.caller = None
    assert c.caller is None
    assert error_of(lambda: setattr(c, "volumes", [("a", "b")])) == (
        TypeError, "'list' object is not an instance of 'dict'", ["while processing 'value'"])
    assert error_of(lambda: cp.ExecutionValue(literal=5)) == (
        TypeError, "'int' object is not an instance of 'JsonValue'", ["while processing 'literal'"])


def test_nested_getters_return_copies():
    c = cp.Call(function_call=cp.FunctionCall(function=cp.FunctionSpec(id="a")))
    c.function_call.function = cp.FunctionSpec(id="b")
    assert c.function_call.function.id == "a"
    fc = c.function_call
    fc.function = cp.FunctionSpec(id="b")
    c.function_call = fc
    assert c.function_call.function.id == "b"
    assert c.function_call is not c.function_call


def test_kinds_of_the_control_plane_fields():
    assert error_of(lambda: cp.FunctionSpec(payload="abc"))[0] is TypeError
    assert error_of(lambda: cp.FunctionSpec(payload=[1, 256]))[0] is OverflowError
    assert cp.FunctionSpec(payload=bytearray(b"ab")).payload == b"ab"
    assert error_of(lambda: cp.Principal(email_verified=1))[1] == (
        "'int' object is not an instance of 'bool'")
    assert cp.Principal(email_verified=None).email_verified is None
    assert cp.UvPipInstall(packages=("a", "b")).packages == ["a", "b"]
    assert error_of(lambda: cp.UvPipInstall(packages="numpy"))[0] is TypeError
    assert cp.SecretKeyRef(version=2**63 - 1).version == 2**63 - 1
    assert error_of(lambda: cp.AcceleratorSpec(count=2**31))[0] is OverflowError
    assert cp.RetryStrategy(2**32 - 1).max_attempts == 2**32 - 1
    secrets = cp.Execution(environment_secrets={"A": cp.SecretKeyRef("s", "k", 1)})
    assert secrets.environment_secrets["A"] == cp.SecretKeyRef("s", "k", 1)
    args = cp.ExecutionArguments(positional=[cp.ExecutionValue(literal=cp.JsonValue("1"))],
                                 keyword={"k": cp.ExecutionValue()})
    assert args.positional[0].literal.to_json() == "1.0" and args.keyword == {"k": cp.ExecutionValue()}


def test_enum_fields_and_members():
    w = cp.Workspace(state=cp.WorkspaceState.STATE_ACTIVE)
    assert w.state is cp.WorkspaceState.STATE_ACTIVE
    assert cp.Call().state is None and cp.Call(state=cp.CallState.STATE_SNAPSHOTTED).state == 0
    for bad in [2, "STATE_ACTIVE", cp.RunState.STATE_RUNNING]:
        assert error_of(lambda: setattr(w, "state", bad))[0] is TypeError
    assert not hasattr(cp.CallState, "STATE_UNSPECIFIED")
    assert cp.WorkspaceState.STATE_ACTIVE == 2 and 2 == cp.WorkspaceState.STATE_ACTIVE
    assert cp.RunState.STATE_RECEIVED == True and cp.RunState.STATE_RECEIVED != 1.0  # noqa: E712
    assert cp.RunState.STATE_UNSPECIFIED != -1 and not (cp.RunState.STATE_RUNNING == 2**64)
    assert cp.RunState.STATE_UNSPECIFIED != cp.AttemptState.STATE_UNSPECIFIED
    with pytest.raises(TypeError):
        cp.AttemptState.STATE_FAILED < cp.AttemptState.STATE_CANCELLED
    with pytest.raises(TypeError):
        hash(cp.RunState.STATE_RUNNING)


def test_execution_value_oneof():
    j, s = cp.JsonValue("[1]"), cp.SerializedExecutionValue("m", "q", [1, 2])
    both = cp.ExecutionValue(literal=j, serialized=s)
    assert both.literal is None and both.serialized == s
    v = cp.ExecutionValue(serialized=s)
    v.literal = None
    assert v.serialized == s
    v.literal = j
    assert v.serialized is None and v.literal.to_json() == "[1.0]"
    v.serialized = None
    assert v.literal is not None
    assert cp.ExecutionValue() != cp.ExecutionValue(serialized=cp.SerializedExecutionValue())
    assert repr(cp.ExecutionValue()) == "ExecutionValue { kind: None }"
    assert repr(s) == 'SerializedExecutionValue { module: "m", qualname: "q", serialized_value: [1, 2] }'
    assert repr(cp.ExecutionValue(serialized=s)) == (
        "ExecutionValue { kind: Some(Serialized(" + repr(s) + ")) }")


@pytest.mark.parametrize("given, expected", [
    ({"s3": cp.AwsCredentials()}, "s3"),
    ({"s3": cp.AwsCredentials(), "gcs": cp.GcsCredentials()}, "gcs"),
    ({"in_memory": cp.InMemory(), "local_filepath": cp.LocalFilepath()}, "in_memory"),
    ({}, None),
])
def test_workspace_oneof_constructor(given, expected):
    w = cp.Workspace(**given)
    held = [m for m in ("s3", "gcs", "local_filepath", "in_memory") if getattr(w, m) is not None]
    assert held == ([expected] if expected else [])


def test_workspace_oneof_setters():
    w = cp.Workspace(s3=cp.AwsCredentials("id"))
    w.gcs = None
    assert w.s3.access_key_id == "id"
    w.gcs = cp.GcsCredentials("k")
    assert w.s3 is None and w.gcs.service_account_key == "k"
    w.s3 = None
    assert w.gcs is not None
    w.gcs = None
    assert w.gcs is None and w == cp.Workspace()


def test_secrets_are_redacted_in_repr():
    c = cp.Call(name="c", workload_credential="tok-123")
    assert "tok-123" not in repr(c) and "workload_credential: [REDACTED]" in repr(c)
    r = cp.Run(root_call=c)
    assert "tok-123" not in repr(r) and "[REDACTED]" in repr(r)
    aws = cp.AwsCredentials("AKIA", "secret-1", "token-2", "eu")
    assert "secret-1" not in repr(aws) and "token-2" not in repr(aws) and '"AKIA"' in repr(aws)
    gcs = cp.GcsCredentials("key-3", "https://b")
    assert "key-3" not in repr(gcs) and "https://b" in repr(gcs)
    for w in [cp.Workspace(s3=aws), cp.Workspace(local_filepath=cp.LocalFilepath("/p"))]:
        assert "secret-1" not in repr(w) and "/p" not in repr(w) and "[REDACTED]" in repr(w)
    assert c.workload_credential == "tok-123"


def test_absent_timestamps_equal_the_zero_timestamp():
    assert cp.Workspace() == cp.Workspace(created_at=cp.Timestamp(0, 0))
    assert cp.Workspace() != cp.Workspace(created_at=cp.Timestamp(0, 1))
    assert cp.Run(create_time=cp.Timestamp(5)).create_time.seconds == 5


def test_standalone_module_and_umbrella_share_the_classes(tmp_path, extension_path):
    folder = standalone_dir(tmp_path, extension_path)
    code = textwrap.dedent("""
        import quillbrook_control_plane_client_py as alone
        import quillbrook_sdk.quillbrook_client_py as umbrella
        inner = umbrella.quillbrook_control_plane_client_py
        print(alone is not inner, alone.Call is inner.Call, alone.RunState is inner.RunState,
              alone.RunState.STATE_RUNNING is inner.RunState.STATE_RUNNING)
    """)
    done = run_python(code, env={"PYTHONPATH": f"{folder}:{os.environ['PYTHONPATH']}"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["True"] * 4


EQUALITY = [
    ("HardwareSpec(accelerator=None)", "HardwareSpec(accelerator=AcceleratorSpec())", True),
    ("HardwareSpec()", "HardwareSpec(accelerator=AcceleratorSpec(kind='a'))", False),
    ("Execution()", "Execution(compute=ComputeSpec(), image_spec=ImageSpec())", True),
    ("ImageSpec()", "ImageSpec(python_version='')", False),
    ("Run(output=JsonValue('null'))", "Run()", False),
    ("Run(root_call=Call())", "Run()", True),
    ("Attempt(output=ExecutionValue())", "Attempt()", True),
    ("Attempt(invocation_id='')", "Attempt()", False),
    ("Principal(email_verified=False)", "Principal()", False),
    ("WorkspaceSources(paths=['a', 'b'])", "WorkspaceSources(paths=['b', 'a'])", False),
    ("Call(state=CallState.STATE_SNAPSHOTTED)", "Call()", False),
]


@pytest.mark.parametrize("left, right, equal", EQUALITY)
def test_record_equality_through_the_classes(left, right, equal):
    a, b = eval(left, vars(cp)), eval(right, vars(cp))
    assert (a == b) is equal and (b != a) is (not equal)


def test_sequences_must_be_sequences_and_reprs_show_kinds():
    for bad in ["ab", iter([cp.UvPipInstall()]), [1]]:
        with pytest.raises(TypeError) as caught:
            cp.ImageSpec(steps=bad)
        assert caught.value.__notes__ == ["while processing 'steps'"]
    assert repr(cp.UvPipInstall()) == "UvPipInstall { packages: [] }"
    assert repr(cp.HardwareSpec()).startswith(
        "HardwareSpec { provider: EXECUTION_PROVIDER_UNSPECIFIED, cpu: 0, accelerator: ")
    spec = cp.InferenceEndpointSpec(hf_token_secret="")
    assert spec != cp.InferenceEndpointSpec() and 'Some("")' in repr(spec)
    with pytest.raises(OverflowError) as caught:
        cp.InferenceEndpointSpec(memory_mib=2**31)
    assert caught.value.__notes__ == ["while processing 'memory_mib'"]
