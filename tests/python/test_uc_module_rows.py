"""The request rows of uc_client_py against the scripted HTTP server: one
case per kind of method (list with paging, create, get, update, accessor
children, temporary credentials), each checking what was sent and what came
back."""
import base64
import json

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from scripted_peer import ScriptedServerProcess

uc = umbrella.uc_client_py
UUID = "0b3c5a8e-1d2f-4a6b-8c9d-0e1f2a3b4c5d"
AWS = {"aws_temp_credentials": {"access_key_id": "k"}, "expiration_time": 5}


@pytest.fixture(scope="module")
def server():
    s = ScriptedServerProcess()
    yield s
    s.close()


@pytest.fixture
def root(server):
    server.clear()
    server.set_default({"status": 500, "body": "unexpected"})
    return uc.UnityCatalogClient(server.url("/api/"))


def ok(body):
    return {"status": 200, "body": json.dumps(body)}


def sent(server):
    out = []
    for r in server.requests():
        body = base64.b64decode(r["body_b64"]) if r.get("body_b64") else b""
        out.append((r["method"], r["path"], json.loads(body) if body else None))
    return out


CASES = [
    # list methods: every page, max_results repeated, the budget counted between pages
    ("list_catalogs pages", lambda c: c.list_catalogs(max_results=3),
     [ok({"catalogs": [{"name": "a"}, {"name": "b"}], "next_page_token": "t"}),
      ok({"catalogs": [{"name": "c"}, {"name": "d"}], "next_page_token": "u"})],
     [("GET", "/api/catalogs?max_results=3", None),
      ("GET", "/api/catalogs?max_results=3&page_token=t", None)],
     lambda r: [x.name for x in r] == ["a", "b", "c", "d"]),
    ("list_tables flags", lambda c: c.list_tables("c", "s", omit_columns=False, include_browse=True),
     [ok({"tables": []})],
     [("GET", "/api/tables?catalog_name=c&schema_name=s&omit_columns=false&include_browse=true",
       None)], lambda r: r == []),
    ("list_registered_models no filter", lambda c: c.list_registered_models(),
     [ok({"registered_models": [{"name": "m"}]})], [("GET", "/api/models", None)],
     lambda r: r[0].name == "m"),
    ("list_credentials purpose", lambda c: c.list_credentials(uc.Purpose.SERVICE),
     [ok({"credentials": []})], [("GET", "/api/credentials?purpose=SERVICE", None)],
     lambda r: r == []),
    ("list_entity_tag_assignments one page",
     lambda c: c.list_entity_tag_assignments("tables", "a.b.c", page_token="p"),
     [ok({"tag_assignments": [], "next_page_token": "q"})],
     [("GET", "/api/entity-tag-assignments/tables/a.b.c/tags?page_token=p", None)],
     lambda r: r.next_page_token == "q"),
    # create methods
    ("create_share", lambda c: c.create_share("sh", comment=""), [ok({"name": "sh"})],
     [("POST", "/api/shares", {"name": "sh", "comment": ""})], lambda r: r.name == "sh"),
    ("create_schema empty properties", lambda c: c.create_schema("s", "c", properties={}),
     [ok({"name": "s"})], [("POST", "/api/schemas", {"name": "s", "catalog_name": "c"})],
     lambda r: r.name == "s"),
    ("create_recipient expiration", lambda c: c.create_recipient(
        "r", uc.AuthenticationType.TOKEN, "me", expiration_time=-5),
     [ok({"name": "r"})],
     [("POST", "/api/recipients", {"name": "r", "authentication_type": "TOKEN", "owner": "me",
                                   "expiration_time": "-5"})], lambda r: r.name == "r"),
    ("create_agent capabilities", lambda c: c.create_agent(
        "c", "s", "a", uc.InvocationProtocol.MCP, "e", capabilities=("x", "y")),
     [ok({"name": "a"})],
     [("POST", "/api/agents", {"catalog_name": "c", "schema_name": "s", "name": "a",
                               "invocation_protocol": "MCP", "endpoint": "e",
                               "capabilities": ["x", "y"]})], lambda r: r.name == "a"),
    ("get_model_version", lambda c: c.get_model_version("c.s.m", 7, include_browse=True),
     [ok({"version": "7"})], [("GET", "/api/models/c.s.m/versions/7?include_browse=true", None)],
     lambda r: r.version == 7),
    ("delete_model_version", lambda c: c.delete_model_version("c.s.m", 2), [ok({})],
     [("DELETE", "/api/models/c.s.m/versions/2", None)], lambda r: r is None),
    # resource clients
    ("table get", lambda c: c.table("c", "s", "t").get(include_browse=False),
     [ok({"name": "t"})], [("GET", "/api/tables/c.s.t?include_browse=false", None)],
     lambda r: r.name == "t"),
    ("catalog update", lambda c: c.catalog("c").update(comment="x", properties={"k": "v"}),
     [ok({"name": "c"})],
     [("PATCH", "/api/catalogs/c", {"name": "c", "comment": "x", "properties": {"k": "v"}})],
     lambda r: r.name == "c"),
    ("secret update_secret", lambda c: c.secret("se").update_secret({"a": "b"}),
     [ok({"name": "se"})], [("PUT", "/api/secrets/se", {"name": "se", "values": {"a": "b"}})],
     lambda r: r.name == "se"),
    ("catalog list_schemas", lambda c: c.catalog("dev.main").schema("sales").list_tables(),
     [ok({"tables": []})], [("GET", "/api/tables?catalog_name=dev.main&schema_name=sales", None)],
     lambda r: r == []),
    ("schema split", lambda c: c.schema("dev.main", "sales").list_tables(),
     [ok({"tables": []})], [("GET", "/api/tables?catalog_name=dev&schema_name=main.sales", None)],
     lambda r: r == []),
    ("schema create_volume", lambda c: c.schema("c", "s").create_volume(
        "v", uc.VolumeType.MANAGED),
     [ok({"name": "v"})],
     [("POST", "/api/volumes", {"catalog_name": "c", "schema_name": "s", "name": "v",
                                "volume_type": "MANAGED"})], lambda r: r.name == "v"),
    ("schema child table", lambda c: c.schema("c", "s").table("t").delete(), [ok({})],
     [("DELETE", "/api/tables/c.s.t", None)], lambda r: r is None),
    ("catalog list_schemas", lambda c: c.catalog("c").list_schemas(max_results=1),
     [ok({"schemas": [{"name": "s"}], "next_page_token": "more"})],
     [("GET", "/api/schemas?catalog_name=c&max_results=1", None)], lambda r: len(r) == 1),
    ("policy create takes the securable from the record", lambda c: c.policy("p").create_policy(
        uc.PolicyInfo(name="p", on_securable_type="TABLE", on_securable_fullname="a.b.c")),
     [ok({"name": "p"})],
     [("POST", "/api/policies/TABLE/a.b.c",
       {"on_securable_type": "TABLE", "on_securable_fullname": "a.b.c",
        "policy_info": {"name": "p", "on_securable_type": "TABLE",
                        "on_securable_fullname": "a.b.c"}})], lambda r: r.name == "p"),
    ("policy get addressed by the accessor", lambda c: c.policy("pol", "TABLE", "c.s.t").get(),
     [ok({"name": "pol"})], [("GET", "/api/policies/TABLE/c.s.t/pol", None)],
     lambda r: r.name == "pol"),
    ("policy delete by keywords", lambda c: c.policy(
        "pol", on_securable_fullname="c.s.t", on_securable_type="TABLE").delete(),
     [ok({})], [("DELETE", "/api/policies/TABLE/c.s.t/pol", None)], lambda r: r is None),
    ("policy update falls back to the record", lambda c: c.policy("pol").update(
        uc.PolicyInfo(on_securable_type="TABLE", on_securable_fullname="c.s.t"),
        update_mask="comment"),
     [ok({"name": "pol"})],
     [("PATCH", "/api/policies/TABLE/c.s.t/pol",
       {"on_securable_type": "TABLE", "on_securable_fullname": "c.s.t", "name": "pol",
        "policy_info": {"on_securable_type": "TABLE", "on_securable_fullname": "c.s.t"},
        "update_mask": "comment"})], lambda r: r.name == "pol"),
    ("policy update keeps the accessor's securable", lambda c: c.policy(
        "pol", "TABLE", "c.s.t").update(uc.PolicyInfo(comment="x")),
     [ok({"name": "pol"})],
     [("PATCH", "/api/policies/TABLE/c.s.t/pol",
       {"on_securable_type": "TABLE", "on_securable_fullname": "c.s.t", "name": "pol",
        "policy_info": {"comment": "x"}})], lambda r: r.name == "pol"),
    ("generate table credentials", lambda c: c.generate_temporary_table_credentials(
        UUID, uc.GenerateTemporaryTableCredentialsRequestOperation.READ),
     [ok(AWS)], [("POST", "/api/temporary-table-credentials",
                  {"table_id": UUID, "operation": "READ"})],
     lambda r: r.aws_temp_credentials.access_key_id == "k"),
]


@pytest.mark.parametrize("name, call, replies, expected, check", CASES, ids=[c[0] for c in CASES])
def test_rows(server, root, name, call, replies, expected, check):
    server.script(replies)
    result = call(root)
    assert check(result)
    assert sent(server) == expected


@pytest.mark.parametrize("call, missing", [
    (lambda c: c.policy("pol").get(), "on_securable_type and on_securable_fullname are"),
    (lambda c: c.policy("pol").delete(), "on_securable_type and on_securable_fullname are"),
    (lambda c: c.policy("pol", "TABLE").get(), "on_securable_fullname is"),
    (lambda c: c.policy("pol", on_securable_fullname="c.s.t").delete(), "on_securable_type is"),
    (lambda c: c.policy("pol").update(uc.PolicyInfo(on_securable_type="TABLE")),
     "on_securable_fullname is"),
    (lambda c: c.policy("pol").create_policy(uc.PolicyInfo()),
     "on_securable_type and on_securable_fullname are"),
])
def test_a_policy_without_its_securable_sends_nothing(server, root, call, missing):
    with pytest.raises(uc.GenericError) as info:
        call(root)
    message = str(info.value)
    assert message.startswith(f"Generic error: PolicyClient cannot address the policy 'pol': "
                              f"{missing} not known. Pass ")
    assert "UnityCatalogClient.policy()" in message and "\n\nDebug source:\n" in message
    assert server.requests() == []


def test_temporary_credential_client(server):
    server.clear()
    client = uc.TemporaryCredentialClient(server.url("/api"), token="t")
    server.script([ok({"table_id": UUID, "storage_location": "s3://b/t"}), ok(AWS)])
    credential, table_id = client.temporary_table_credential("c.s.t", "READ")
    assert table_id == UUID and credential.aws_temp_credentials.access_key_id == "k"
    assert [(m, p) for m, p, _ in sent(server)] == [
        ("GET", "/api/tables/c.s.t?include_delta_metadata=false&include_browse=false"
                "&include_manifest_capabilities=false"),
        ("POST", "/api/temporary-table-credentials")]
    server.clear()
    server.script([ok(AWS)])
    credential, url = client.temporary_path_credential("S3://bucket/key", "create_table")
    assert url == "s3://bucket/key"
    assert sent(server)[0][2] == {"url": "s3://bucket/key", "operation": "PATH_CREATE_TABLE"}


@pytest.mark.parametrize("call, sentence", [
    (lambda c: c.temporary_table_credential("c.s.t", "create_table"),
     "Invalid operation: create_table. Must be 'read' or 'read_write'"),
    (lambda c: c.temporary_path_credential("s3://b/k", "Write"),
     "Invalid operation: Write. Must be 'read', 'read_write', or 'create_table'"),
])
def test_temporary_credential_operation_words(server, call, sentence):
    server.clear()
    client = uc.TemporaryCredentialClient(server.url("/api"))
    with pytest.raises(uc.GenericError) as info:
        call(client)
    assert str(info.value).startswith("Invalid Argument: " + sentence + "\n\nDebug source:\n")
    assert server.requests() == []


def test_credential_refusal_read_by_error_code(server):
    server.clear()
    client = uc.TemporaryCredentialClient(server.url("/api"))
    server.script([{"status": 400, "body": json.dumps(
        {"error_code": "PERMISSION_DENIED", "message": "no"})}])
    with pytest.raises(uc.PermissionDeniedError, match="^Permission denied: no$"):
        client.temporary_path_credential("s3://b/k", "read")


def test_argument_conversions(root, server):
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`") as info:
        root.schema("c", "s").create_agent("a", uc.InvocationProtocol.MCP, "e", capabilities="xy")
    assert info.value.__notes__ == ["while processing 'capabilities'"]
    with pytest.raises(TypeError) as info:
        root.create_function(None)
    assert str(info.value) == "'None' is not an instance of 'CreateFunction'"
    with pytest.raises(OverflowError) as info:
        root.list_catalogs(max_results=2 ** 31)
    assert info.value.__notes__ == ["while processing 'max_results'"]
    assert server.requests() == []
