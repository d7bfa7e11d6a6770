"""The binding layer's too-many-positional-arguments text, as all three client
modules show it: "arguments" for every count (one included), and only the verb
follows the number given ("was" for one, "were" otherwise)."""
import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
from scripted_peer import ScriptedServer, ensure_reply

cp = umbrella.quillbrook_control_plane_client_py
fsm = umbrella.file_service_client_py
uc = umbrella.uc_client_py

NOWHERE = "http://127.0.0.1:9/"


@pytest.fixture(scope="module")
def quillbrook():
    server = ScriptedServer()
    server.reply_with(ensure_reply())
    yield cp.QuillbrookClient(server.url())
    server.close()


CASES = [
    # control plane
    (lambda q: q.get_run(1, 2), "QuillbrookClient.get_run() takes 1 positional arguments but 2 "
     "were given"),
    (lambda q: q.complete_attempt("a", "b", "c"),
     "QuillbrookClient.complete_attempt() takes 2 positional arguments but 3 were given"),
    (lambda q: cp._encode_call(cp.Call(), 2), "_encode_call() takes 1 positional arguments but 2 "
     "were given"),
    (lambda q: cp.JsonValue("1", 2), "JsonValue.__new__() takes 1 positional arguments but 2 "
     "were given"),
    (lambda q: cp.InMemory(1), "InMemory.__new__() takes 0 positional arguments but 1 was given"),
    (lambda q: cp.RetryStrategy(1, 2), "RetryStrategy.__new__() takes from 0 to 1 positional "
     "arguments but 2 were given"),
    # file service
    (lambda q: fsm.FileServiceClient(NOWHERE).delete_file(5, 6),
     "FileServiceClient.delete_file() takes 1 positional arguments but 2 were given"),
    (lambda q: fsm.FilesServiceClient(NOWHERE).upload_file("x", "y", "z"),
     "FilesServiceClient.upload_file() takes 1 positional arguments but 3 were given"),
    (lambda q: fsm.DeleteFileRequest("a", "b"),
     "DeleteFileRequest.__new__() takes from 0 to 1 positional arguments but 2 were given"),
    # Unity Catalog
    (lambda q: uc.UnityCatalogClient(NOWHERE).catalog("a", "b"),
     "UnityCatalogClient.catalog() takes 1 positional arguments but 2 were given"),
    (lambda q: uc.parse_uc_url("a", "b"), "parse_uc_url() takes 1 positional arguments but 2 were "
     "given"),
    (lambda q: uc.AzureAad(1, 2),
     "AzureAad.__new__() takes from 0 to 1 positional arguments but 2 were given"),
]


@pytest.mark.parametrize("call, text", CASES, ids=[text.split("(")[0] for _, text in CASES])
def test_too_many_positional_arguments(quillbrook, call, text):
    with pytest.raises(TypeError) as caught:
        call(quillbrook)
    assert caught.value.args == (text,)
