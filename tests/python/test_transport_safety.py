"""What a careless base URL or a silent server does to a call of each of the
three modules: credentials in the URL are never sent nor shown."""

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella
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
    if module == "uc":
        assert "s3cret" not in repr(uc.UnityCatalogClient(base))
    elif module == "fs":
        assert "s3cret" not in repr(fs.FileServiceClient(base))

