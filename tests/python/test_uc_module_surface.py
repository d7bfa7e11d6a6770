"""uc_client_py without a server: its members and their order, the exception
classes, parse_uc_url, construction of the root clients and the accessors."""
import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella

uc = umbrella.uc_client_py

CLIENTS = ["CatalogClient", "ConnectionClient", "CredentialClient", "ExternalLocationClient",
           "RecipientClient", "SchemaClient", "ShareClient", "StagingTableClient", "TableClient",
           "TagPolicyClient", "TemporaryCredentialClient", "UnityCatalogClient", "VolumeClient",
           "AgentSkillClient", "AgentClient", "FunctionClient", "PolicyClient", "ProviderClient",
           "RegisteredModelClient", "SecretClient"]
ERRORS = ["AlreadyExistsError", "GenericError", "InternalServerError", "InvalidParameterError",
          "NotFoundError", "PermissionDeniedError", "RequestLimitError",
          "ServiceUnavailableError", "UnauthenticatedError", "UnityCatalogError"]


def test_members_in_registration_order():
    assert uc.__all__[:31] == CLIENTS + ERRORS + ["parse_uc_url"]
    assert uc.__doc__ == "Standalone extension module and embeddable low-level UC surface."
    for name in uc.__all__:
        member = getattr(uc, name)
        assert member.__name__ == name
    if len(uc.__all__) > 31:   # with the record and enum classes
        assert len(uc.__all__) == 109
        assert uc.__all__[31] == "Action" and uc.__all__[-1] == "VolumeType"


def test_exception_hierarchy():
    assert uc.UnityCatalogError.__bases__ == (Exception,)
    for name in ERRORS[:-1]:
        cls = getattr(uc, name)
        assert cls.__bases__ == (uc.UnityCatalogError,)
        assert cls.__module__ == "uc_client_py" and cls.__qualname__ == name
    assert uc.GenericError.__doc__ == ("A Python-facing exception wrapping "
                                       "[uc_proto::Error::Generic].")
    e = uc.NotFoundError("abc")
    assert e.args == ("abc",) and str(e) == "abc"


def test_client_classes():
    assert uc.TemporaryCredentialClient.__module__ == "uc_client_py"
    assert uc.UnityCatalogClient.__module__ == "builtins"
    assert uc.UnityCatalogClient.__text_signature__ == "(base_url, token=None)"
    assert uc.TemporaryCredentialClient.__text_signature__ == "(base_url, token=None)"
    assert uc.TemporaryCredentialClient.__doc__.startswith("Client for vending short-lived")
    assert uc.CatalogClient.__doc__ is None
    for name in CLIENTS:
        cls = getattr(uc, name)
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
        if name not in ("UnityCatalogClient", "TemporaryCredentialClient"):
            with pytest.raises(TypeError):
                cls()


@pytest.mark.parametrize("args, kwargs, kind, message, note", [
    (("x",), {}, ValueError, "relative URL without a base", None),
    (("http://h:70000/",), {}, ValueError, "invalid port number", None),
    ((1,), {}, TypeError, "'int' object is not an instance of 'str'", "base_url"),
    (("http://h/",), {"token": 5}, TypeError, "'int' object is not an instance of 'str'", "token"),
    ((), {}, TypeError, "UnityCatalogClient.__new__() missing 1 required positional argument: "
     "'base_url'", None),
])
def test_construction_errors(args, kwargs, kind, message, note):
    with pytest.raises(kind) as info:
        uc.UnityCatalogClient(*args, **kwargs)
    assert str(info.value) == message
    assert getattr(info.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)


def test_construction_without_a_request():
    for cls in (uc.UnityCatalogClient, uc.TemporaryCredentialClient):
        assert type(cls("http://127.0.0.1:1/api", token=None)) is cls
        assert type(cls(base_url="http://127.0.0.1:1", token="")) is cls


@pytest.mark.parametrize("method, args, cls", [
    ("catalog", ("c",), "CatalogClient"),
    ("schema", ("c", "s"), "SchemaClient"),
    ("table", ("c", "s", "t"), "TableClient"),
    ("volume", ("c", "s", "v"), "VolumeClient"),
    ("function", ("c", "s", "f"), "FunctionClient"),
    ("registered_model", ("c", "s", "m"), "RegisteredModelClient"),
    ("agent", ("", "", ""), "AgentClient"),
    ("agent_skill", ("c", "s", "k"), "AgentSkillClient"),
    ("share", ("",), "ShareClient"),
    ("secret", ("x",), "SecretClient"),
    ("policy", ("x",), "PolicyClient"),
    ("provider", ("x",), "ProviderClient"),
    ("recipient", ("x",), "RecipientClient"),
    ("connection", ("x",), "ConnectionClient"),
    ("credential", ("x",), "CredentialClient"),
    ("tag_policy", ("x",), "TagPolicyClient"),
    ("staging_table", ("x",), "StagingTableClient"),
    ("external_location", ("x",), "ExternalLocationClient"),
])
def test_accessors_build_resource_clients(method, args, cls):
    root = uc.UnityCatalogClient("http://127.0.0.1:1/")
    made = getattr(root, method)(*args)
    assert type(made) is getattr(uc, cls)
    assert getattr(root, method).__text_signature__.startswith("($self, ")


def test_accessor_argument_errors():
    root = uc.UnityCatalogClient("http://127.0.0.1:1/")
    with pytest.raises(TypeError) as info:
        root.catalog(None)
    assert info.value.__notes__ == ["while processing 'catalog_name'"]
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'schema_name'"):
        root.schema("c")
    with pytest.raises(TypeError, match=r"UnityCatalogClient.catalog\(\) got an unexpected "
                                        "keyword argument 'x'"):
        root.catalog("c", x=1)
    assert type(root.volume(schema_name="s", volume_name="v", catalog_name="c")) is uc.VolumeClient


@pytest.mark.parametrize("url, kind, payload", [
    ("uc:///Volumes/main/default/files/a/b.txt", "volume",
     {"catalog": "main", "schema": "default", "volume": "files", "path": "a/b.txt"}),
    ("uc:///volumes/main/default/files", "volume",
     {"catalog": "main", "schema": "default", "volume": "files", "path": ""}),
    ("uc:///Volumes/my%20cat/default/files/a%20b", "volume",
     {"catalog": "my cat", "schema": "default", "volume": "files", "path": "a%20b"}),
    ("vol+dbfs:/Volumes/main/default/files/x", "volume",
     {"catalog": "main", "schema": "default", "volume": "files", "path": "x"}),
    ("vol+dbfs:///Volumes/main/default/files/x", "volume",
     {"catalog": "main", "schema": "default", "volume": "files", "path": "x"}),
    ("uc:///Tables/main/default/t", "table", {"catalog": "main", "schema": "default", "table": "t"}),
    ("S3://bucket/key", "path", {"url": "s3://bucket/key"}),
])
def test_parse_uc_url(url, kind, payload):
    assert uc.parse_uc_url(url) == (kind, payload)


@pytest.mark.parametrize("url, fragment", [
    ("uc:///Tables/main/default/t/x", "requires exactly three name segments"),
    ("uc://host/Volumes/a/b/c", "invalid uc URL `uc://host/Volumes/a/b/c`: `uc` URLs must use an "
     "empty authority (e.g. `uc:///Volumes/...`), got host `host`"),
    ("ftp://x/y", "unsupported URL scheme `ftp`"),
    ("vol+dbfs:/Tables/a/b/c", "invalid vol+dbfs URL"),
])
def test_parse_uc_url_errors(url, fragment):
    with pytest.raises(uc.GenericError) as info:
        uc.parse_uc_url(url)
    message = str(info.value)
    assert message.startswith("Invalid Argument: ") and fragment in message
    assert "\n\nDebug source:\nInvalidArgument(\n" in message


def test_parse_uc_url_signature_and_arguments():
    f = uc.parse_uc_url
    assert (f.__module__, f.__name__, f.__text_signature__) == ("uc_client_py", "parse_uc_url",
                                                                "(url, /)")
    assert f.__doc__.startswith("Parse a Unity Catalog URL into a `(kind, payload)` tuple.")
    with pytest.raises(TypeError, match="positional-only arguments passed as keyword"):
        f(url="uc:///Tables/a/b/c")
    with pytest.raises(TypeError) as info:
        f(1)
    assert info.value.__notes__ == ["while processing 'url'"]
