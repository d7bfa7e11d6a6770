"""uc_client_py methods against the scripted HTTP server (it records each
request and replays canned replies): the requests the rows send, the
exceptions made of refusals, the fork check and several threads on one client."""
import json
import textwrap
import threading
import time

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from conftest import run_python
from scripted_peer import ScriptedServerProcess

uc = umbrella.uc_client_py


@pytest.fixture(scope="module")
def server():
    s = ScriptedServerProcess()
    yield s
    s.close()


@pytest.fixture
def root(server):
    server.clear()
    server.set_default({"status": 200, "body": "{}"})
    return uc.UnityCatalogClient(server.url("/api/2.1/unity-catalog"), token="tk")


def sent(server):
    return [(r["method"], r["path"]) for r in server.requests()]


P = "/api/2.1/unity-catalog/"


@pytest.mark.parametrize("accessor, names, kwargs, path", [
    ("catalog", ("main",), {"force": True}, "catalogs/main?force=true"),
    ("catalog", ("a/b",), {}, "catalogs/a%2Fb"),
    # A name is never pre-encoded text: "%" goes out as "%25".
    ("catalog", ("..%2F..%2Fadmin",), {}, "catalogs/..%252F..%252Fadmin"),
    ("catalog", ("50%",), {}, "catalogs/50%25"),
    ("table", ("c", "s%41", "t"), {}, "tables/c.s%2541.t"),
    ("schema", ("dev.main", "sales"), {"force": False}, "schemas/dev.main.sales?force=false"),
    ("table", ("main", "sales.eu", "orders"), {}, "tables/main.sales.eu.orders"),
    ("volume", ("c", "s", "v"), {}, "volumes/c.s.v"),
    ("function", ("c", "s", "f"), {"force": None}, "functions/c.s.f"),
    ("registered_model", ("c", "s", "m"), {"force": True}, "models/c.s.m?force=true"),
    ("agent", ("c", "s", "a"), {}, "agents/c.s.a"),
    ("agent_skill", ("c", "s", "k"), {}, "agent-skills/c.s.k"),
    ("share", ("sh",), {}, "shares/sh"),
    ("secret", ("se",), {}, "secrets/se"),
    ("provider", ("p",), {}, "providers/p"),
    ("recipient", ("r",), {}, "recipients/r"),
    ("connection", ("co",), {}, "connections/co"),
    ("credential", ("cr",), {}, "credentials/cr"),
    ("tag_policy", ("key",), {}, "tag-policies/key"),
    ("external_location", ("el",), {"force": True}, "external-locations/el?force=true"),
])
def test_delete_rows(server, root, accessor, names, kwargs, path):
    client = getattr(root, accessor)(*names)
    assert client.delete(**kwargs) is None
    assert sent(server) == [("DELETE", P + path)]
    assert server.requests()[0]["headers"][-1] == ["Authorization", "Bearer tk"]


@pytest.mark.parametrize("status, code, error, message", [
    (404, "RESOURCE_DOES_NOT_EXIST", "NotFoundError", "Resource not found: "),
    (409, "RESOURCE_ALREADY_EXISTS", "AlreadyExistsError", "Resource already exists: "),
    (403, "PERMISSION_DENIED", "PermissionDeniedError", "Permission denied: "),
    (401, "UNAUTHENTICATED", "UnauthenticatedError", "Unauthenticated: "),
    (418, "TEAPOT", "GenericError", "Client Error: "),
])
def test_refusals_become_the_module_exceptions(server, root, status, code, error, message):
    server.script([{"status": status, "body": json.dumps({"error_code": code, "message": "m"})}])
    with pytest.raises(getattr(uc, error)) as info:
        root.share("x").delete()
    assert isinstance(info.value, uc.UnityCatalogError)
    assert str(info.value).startswith(message)
    assert len(info.value.args) == 1
    if error == "GenericError":
        assert "\n\nDebug source:\n" in str(info.value)


@pytest.mark.parametrize("call, items, path", [
    (lambda r: r.list_catalogs(), "catalogs", "catalogs"),
    (lambda r: r.list_schemas("c", max_results=50), "schemas",
     "schemas?catalog_name=c&max_results=50"),
    (lambda r: r.catalog("c").schema("s").list_tables(), "tables",
     "tables?catalog_name=c&schema_name=s"),
    (lambda r: r.list_model_versions("c.s.m"), "model_versions", "models/c.s.m/versions"),
    (lambda r: r.list_shares(), "shares", "shares"),
    (lambda r: r.list_tag_policies(), "tag_policies", "tag-policies"),
])
@pytest.mark.parametrize("tokens", [["t", "t"], ["a", "b", "a"]])
def test_a_repeated_page_token_ends_every_list(server, root, call, items, path, tokens):
    """A server that answers with a token it was already sent (the one just
    sent, or one from pages back) would be asked for the same pages forever;
    the list fails at the repeat instead."""
    server.script([{"status": 200, "body": json.dumps({items: [], "next_page_token": t})}
                   for t in tokens] + [{"status": 200, "body": json.dumps({items: []})}])
    with pytest.raises(uc.GenericError) as info:
        call(root)
    assert str(info.value).startswith(
        f'Malformed response: the server repeated the page token "{tokens[-1]}" '
        "it was sent, so the listing would never end\n\nDebug source:")
    sep = "&" if "?" in path else "?"
    assert sent(server) == [("GET", P + path)] + [("GET", P + path + sep + "page_token=" + t)
                                                  for t in tokens[:-1]]


def test_the_debug_part_lays_out_every_nested_level(server, root):
    server.script([{"status": 400, "body": "no, {pe}"}])
    with pytest.raises(uc.GenericError) as info:
        root.catalog("c").get()
    text, debug = str(info.value).split("\n\nDebug source:\n")
    assert text.startswith("Client Error: ")
    assert debug == "\n".join([
        "ClientError {",
        "    source: Generic {",
        "        source: Client {",
        "            status: 400,",
        "            body: Some(",
        '                "no, {pe}",',
        "            ),",
        "        },",
        "    },",
        "}",
    ])


def test_argument_errors_send_nothing(server, root):
    with pytest.raises(TypeError) as info:
        root.catalog("c").delete(force=1)
    assert info.value.__notes__ == ["while processing 'force'"]
    with pytest.raises(TypeError, match=r"CatalogClient.delete\(\) takes from 0 to 1 positional "
                                        "arguments but 2 were given"):
        root.catalog("c").delete(True, True)
    with pytest.raises(TypeError):
        root.share("x").delete(1)   # a no-argument method
    assert sent(server) == []


def test_a_refused_connection_is_a_generic_error():
    client = uc.UnityCatalogClient("http://127.0.0.1:1/")
    with pytest.raises(uc.GenericError):
        client.secret("s").delete()


def test_two_threads_share_one_client(server, root):
    server.set_default({"status": 200, "body": "{}", "delay": 0.5})
    table = root.table("c", "s", "t")
    errors = []

    def call():
        try:
            table.delete()
        except Exception as e:   # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=call) for _ in range(4)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join(10)
    assert not errors
    assert time.monotonic() - start < 1.5   # the four waits overlapped (2 s in a row)
    assert len(server.requests()) == 4


def test_a_forked_child_fails_the_fork_check(server):
    server.clear()
    server.set_default({"status": 200, "body": "{}"})
    code = textwrap.dedent(f"""
        import os, warnings
        warnings.simplefilter("ignore", DeprecationWarning)   # fork() of a threaded process
        import quillbrook_sdk.quillbrook_client_py as umbrella
        uc = umbrella.uc_client_py
        root = uc.UnityCatalogClient({server.url()!r})
        root.secret("parent-before").delete()
        parent = os.getpid()
        pid = os.fork()
        if pid == 0:
            child = os.getpid()
            secret = root.secret("child")          # accessors run no fork check
            try:
                try:
                    secret.delete()
                except Exception:
                    os._exit(3)                    # must not be an Exception
            except BaseException as e:
                text = str(e)
                ok = (type(e).__name__ == "PanicException"
                      and text.index(str(child)) < text.index(str(parent))
                      and "spawn" in text and "forkserver" in text)
                os._exit(0 if ok else 2)
            os._exit(1)
        _, status = os.waitpid(pid, 0)
        root.secret("parent-after").delete()
        print(os.waitstatus_to_exitcode(status))
    """)
    done = run_python(code)
    assert done.stdout.strip() == "0", done.stderr
    assert [p for _, p in sent(server)] == ["/secrets/parent-before", "/secrets/parent-after"]


def test_a_child_forked_before_any_call_works(server):
    server.clear()
    server.set_default({"status": 200, "body": "{}"})
    code = textwrap.dedent(f"""
        import os
        import quillbrook_sdk.quillbrook_client_py as umbrella
        uc = umbrella.uc_client_py
        root = uc.UnityCatalogClient({server.url()!r})
        pid = os.fork()
        if pid == 0:
            root.secret("child").delete()
            os._exit(0)
        _, status = os.waitpid(pid, 0)
        print(os.waitstatus_to_exitcode(status))
    """)
    done = run_python(code)
    assert done.stdout.strip() == "0", done.stderr
    assert [p for _, p in sent(server)] == ["/secrets/child"]


def test_a_runtime_that_cannot_be_built_raises_valueerror_and_is_retried(server):
    # Each call that finds no runtime tries to build one: ValueError (not a
    # UnityCatalogError) while the worker count is malformed, nothing sent;
    # accessors need no runtime; once the count is fixed the next call works.
    server.clear()
    server.set_default({"status": 200, "body": "{}"})
    code = textwrap.dedent(f"""
        import os
        import quillbrook_sdk.quillbrook_client_py as umbrella
        uc = umbrella.uc_client_py
        client = uc.UnityCatalogClient({server.url()!r})
        for _ in range(2):
            try:
                client.secret("x").delete()
            except uc.UnityCatalogError:
                print("UnityCatalogError")
            except ValueError as e:
                print(type(e).__name__, e)
        print(type(client.catalog("c")).__name__)
        os.environ["QUILLBROOK_WORKER_THREADS"] = "2"
        print(client.secret("y").delete())
    """)
    done = run_python(code, env={"QUILLBROOK_WORKER_THREADS": "0"})
    line = ("ValueError The asynchronous runtime could not be created. "
            'QUILLBROOK_WORKER_THREADS must be a positive number, not "0"')
    assert done.stdout.splitlines() == [line, line, "CatalogClient", "None"], done.stderr
    assert [p for _, p in sent(server)] == ["/secrets/y"]
