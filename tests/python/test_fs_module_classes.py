"""file_service_client_py: the module, FileServiceError and the fifteen message classes."""
import os
import textwrap

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella

from conftest import run_python
from test_startup import standalone_dir

fsm = umbrella.file_service_client_py

# Each message class with its fields in order and their kind.
MESSAGES = {
    "CreateDirectoryRequest": [("path", "str")],
    "DeleteDirectoryRequest": [("path", "str")],
    "DeleteFileRequest": [("path", "str")],
    "DirectoryEntry": [("path", "str"), ("is_directory", "bool"), ("file_size", "i64"),
                       ("last_modified", "i64")],
    "DirectoryMetadata": [("path", "str"), ("last_modified", "i64")],
    "DownloadFileRequest": [("path", "str"), ("offset", "opt_i64"), ("length", "opt_i64")],
    "DownloadFileResponse": [("chunk", "bytes")],
    "FileMetadata": [("path", "str"), ("file_size", "i64"), ("last_modified", "i64"),
                     ("content_type", "str"), ("etag", "str"), ("content_sha256", "opt_str")],
    "GetDirectoryMetadataRequest": [("path", "str")],
    "GetFileMetadataRequest": [("path", "str")],
    "ListDirectoryContentsRequest": [("path", "str"), ("max_results", "opt_i32"),
                                     ("page_token", "opt_str")],
    "ListDirectoryContentsResponse": [("contents", "entries"), ("next_page_token", "opt_str")],
    "ListDirectoryStreamRequest": [("path", "str"), ("recursive", "bool"),
                                   ("start_after", "opt_str"), ("max_results", "opt_i32")],
    "UploadFileRequest": [("path", "str"), ("content_type", "opt_str"), ("chunk", "bytes"),
                          ("content_sha256", "opt_str"), ("if_content_sha256", "opt_str"),
                          ("if_not_exists", "bool"), ("if_etag", "opt_str")],
    "UploadFileResponse": [("path", "str"), ("file_size", "i64"), ("etag", "str"),
                           ("content_sha256", "opt_str")],
}
DEFAULTS = {"str": "", "opt_str": None, "i64": 0, "opt_i64": None, "opt_i32": None,
            "bool": False, "bytes": b"", "entries": []}

ALL = ["FileServiceError", "CreateDirectoryRequest", "DeleteDirectoryRequest",
       "DeleteFileRequest", "DirectoryEntry", "DirectoryMetadata", "DownloadFileRequest",
       "DownloadFileResponse", "FileMetadata", "FileServiceClient", "FilesServiceClient",
       "GetDirectoryMetadataRequest", "GetFileMetadataRequest", "ListDirectoryContentsRequest",
       "ListDirectoryContentsResponse", "ListDirectoryStreamRequest", "UploadFileRequest",
       "UploadFileResponse"]


def test_module_members_and_error_type():
    assert fsm.__all__ == ALL
    assert all(getattr(fsm, name) is not None for name in ALL)
    assert fsm.__doc__ == ""
    err = fsm.FileServiceError
    assert (err.__module__, err.__name__, err.__doc__) == (
        "file_service_client_py", "FileServiceError", "A Files service client request failed.")
    assert err.__bases__ == (Exception,)
    e = err("boom")
    assert (str(e), e.args) == ("boom", ("boom",))
    for name in ("FileServiceClient", "FilesServiceClient"):
        cls = getattr(fsm, name)
        assert (cls.__module__, cls.__qualname__) == ("builtins", name)
        assert cls.__text_signature__ == "(base_url, token=None)"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    assert fsm.FilesServiceClient.__doc__ == ""
    assert fsm.FileServiceClient.__doc__.startswith(
        "Field-oriented convenience facade over the generated request-message client.\n\n")


def test_direct_import_shares_classes_and_starts_no_thread(tmp_path, extension_path):
    folder = standalone_dir(tmp_path, extension_path)
    code = textwrap.dedent("""
        import os
        before = len(os.listdir("/proc/self/task"))
        import file_service_client_py as direct
        from quillbrook_sdk import quillbrook_client_py as umbrella
        assert len(os.listdir("/proc/self/task")) == before
        via = umbrella.file_service_client_py
        assert via is not direct
        for name in direct.__all__:
            assert getattr(via, name) is getattr(direct, name), name
        print("ok")
    """)
    build_python = str(extension_path.parents[1])
    done = run_python(code, cwd=folder, env={"PYTHONPATH": f"{folder}:{build_python}"})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ok\n"


@pytest.mark.parametrize("name", sorted(MESSAGES))
def test_type_surface(name):
    cls = getattr(fsm, name)
    fields = [f for f, _ in MESSAGES[name]]
    assert cls.__module__ == "builtins" and cls.__qualname__ == name
    assert cls.__text_signature__ == "(" + ", ".join(f + "=None" for f in fields) + ")"
    assert [k for k, v in vars(cls).items() if type(v).__name__ == "getset_descriptor"] == fields
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    obj = cls()
    with pytest.raises(TypeError, match="unhashable"):
        hash(obj)
    assert not hasattr(obj, "__dict__")
    with pytest.raises(AttributeError):
        obj.not_a_field = 1
    for field in fields:
        with pytest.raises(AttributeError, match="^property has no deleter$"):
            delattr(obj, field)
    # Not given and None give the kind's default; two defaults are equal.
    expected = [DEFAULTS[kind] for _, kind in MESSAGES[name]]
    assert [getattr(obj, f) for f in fields] == expected
    assert [getattr(cls(*[None] * len(fields)), f) for f in fields] == expected
    assert obj == cls() and not (obj != cls())


# (class, field, value, exception, text); each is tried through the constructor
# (note naming the field) and the setter (note naming "value").
CONVERSION_ERRORS = [
    ("DeleteFileRequest", "path", 5, TypeError, "'int' object is not an instance of 'str'"),
    ("DeleteFileRequest", "path", b"a", TypeError, "'bytes' object is not an instance of 'str'"),
    ("DeleteFileRequest", "path", "\ud800", UnicodeEncodeError, None),
    ("FileMetadata", "content_sha256", 1, TypeError, "'int' object is not an instance of 'str'"),
    ("DirectoryEntry", "is_directory", 1, TypeError, "'int' object is not an instance of 'bool'"),
    ("DirectoryEntry", "file_size", 2**63, OverflowError, None),
    ("DirectoryEntry", "file_size", 1.5, TypeError, None),
    ("DownloadFileRequest", "offset", "1", TypeError, None),
    ("ListDirectoryStreamRequest", "max_results", 2**31, OverflowError,
     "out of range integral type conversion attempted"),
    ("ListDirectoryContentsRequest", "max_results", -2**31 - 1, OverflowError,
     "out of range integral type conversion attempted"),
    ("UploadFileRequest", "chunk", "abc", TypeError, "Can't extract `str` to `Vec`"),
    ("UploadFileRequest", "chunk", [256], OverflowError,
     "out of range integral type conversion attempted"),
    ("UploadFileRequest", "chunk", [-1], OverflowError,
     "out of range integral type conversion attempted"),
    ("UploadFileRequest", "chunk", 5, TypeError, "'int' object is not an instance of 'Sequence'"),
    ("UploadFileRequest", "chunk", ["a"], TypeError, None),
    ("ListDirectoryContentsResponse", "contents", "x", TypeError, "Can't extract `str` to `Vec`"),
    ("ListDirectoryContentsResponse", "contents", [1], TypeError,
     "'int' object is not an instance of 'DirectoryEntry'"),
    ("ListDirectoryContentsResponse", "contents", [fsm.FileMetadata()], TypeError,
     "'FileMetadata' object is not an instance of 'DirectoryEntry'"),
    ("ListDirectoryContentsResponse", "contents", iter([]), TypeError,
     "'list_iterator' object is not an instance of 'Sequence'"),
]


@pytest.mark.parametrize("name,field,value,exc,text", CONVERSION_ERRORS)
def test_conversion_errors(name, field, value, exc, text):
    cls = getattr(fsm, name)
    with pytest.raises(exc) as raised:
        cls(**{field: value})
    assert raised.value.__notes__ == [f"while processing '{field}'"]
    if text is not None:
        assert str(raised.value) == text
    obj = cls()
    before = getattr(obj, field)
    with pytest.raises(exc) as raised:
        setattr(obj, field, value)
    assert raised.value.__notes__ == ["while processing 'value'"]
    assert getattr(obj, field) == before


def test_none_refused_by_setters_of_required_kinds():
    obj = fsm.DeleteFileRequest("old")
    with pytest.raises(TypeError) as raised:
        obj.path = None
    assert str(raised.value) == "'None' is not an instance of 'str'"
    assert raised.value.__notes__ == ["while processing 'value'"]
    assert obj.path == "old"
    entry = fsm.DirectoryEntry()
    with pytest.raises(TypeError) as raised:
        entry.is_directory = None
    assert str(raised.value) == "'None' is not an instance of 'bool'"


# Accepted values and what the getter gives back.
ACCEPTED = [
    ("UploadFileRequest", "chunk", b"abc", b"abc"),
    ("UploadFileRequest", "chunk", bytearray(b"abc"), b"abc"),
    ("UploadFileRequest", "chunk", [97, 98, 99], b"abc"),
    ("UploadFileRequest", "chunk", (0, 255), b"\x00\xff"),
    ("UploadFileRequest", "chunk", memoryview(b"ab"), b"ab"),
    ("DirectoryEntry", "file_size", True, 1),
    ("DirectoryEntry", "file_size", -2**63, -2**63),
    ("ListDirectoryStreamRequest", "max_results", -1, -1),
    ("ListDirectoryStreamRequest", "max_results", 2**31 - 1, 2**31 - 1),
    ("DownloadFileRequest", "offset", 0, 0),
    ("FileMetadata", "path", "ä'\"\n", "ä'\"\n"),
]


@pytest.mark.parametrize("name,field,value,expected", ACCEPTED)
def test_accepted_values(name, field, value, expected):
    cls = getattr(fsm, name)
    assert getattr(cls(**{field: value}), field) == expected
    obj = cls()
    setattr(obj, field, value)
    assert getattr(obj, field) == expected


def test_optional_fields_become_absent_with_none():
    req = fsm.DownloadFileRequest("ab", 0)
    assert (req.offset, req.length) == (0, None)
    req.offset = None
    assert req.offset is None


def test_repr_is_the_debug_text():
    req = fsm.DownloadFileRequest("ab", 0)
    assert repr(req) == 'DownloadFileRequest { path: "ab", offset: Some(0), length: None }'
    req.offset = None
    assert repr(req) == 'DownloadFileRequest { path: "ab", offset: None, length: None }'
    meta = fsm.DirectoryMetadata(path="ab", last_modified=7)
    assert repr(meta) == str(meta) == 'DirectoryMetadata { path: "ab", last_modified: 7 }'
    assert repr(fsm.DownloadFileResponse(b"\x00\x07")) == "DownloadFileResponse { chunk: [0, 7] }"
    resp = fsm.ListDirectoryContentsResponse([fsm.DirectoryEntry("a\"b", True)], "t")
    assert repr(resp) == (
        'ListDirectoryContentsResponse { contents: [DirectoryEntry { path: "a\\"b", '
        'is_directory: true, file_size: 0, last_modified: 0 }], next_page_token: Some("t") }')


def test_constructor_binding_errors():
    name = "DeleteFileRequest.__new__()"
    cases = [
        (lambda: fsm.DeleteFileRequest("a", "b"),
         f"{name} takes from 0 to 1 positional arguments but 2 were given"),
        (lambda: fsm.DeleteFileRequest("a", path="b"),
         f"{name} got multiple values for argument 'path'"),
        (lambda: fsm.DeleteFileRequest(nope=1),
         f"{name} got an unexpected keyword argument 'nope'"),
    ]
    for call, text in cases:
        with pytest.raises(TypeError) as raised:
            call()
        assert str(raised.value) == text


def test_equality_and_ordering():
    a = fsm.FileMetadata("p", 1)
    assert a == fsm.FileMetadata("p", 1) and a != fsm.FileMetadata("p", 2)
    other = fsm.DirectoryMetadata("p")
    assert (a == other, a != other) == (False, True)
    assert (fsm.DeleteFileRequest("p") == fsm.DeleteDirectoryRequest("p")) is False
    assert a == a and (a == "p") is False
    with pytest.raises(TypeError):
        a < fsm.FileMetadata()


def test_contents_are_copies_both_ways():
    entry = fsm.DirectoryEntry("a")
    resp = fsm.ListDirectoryContentsResponse([entry])
    entry.path = "changed"
    first, second = resp.contents, resp.contents
    assert first is not second and first[0] is not second[0]
    first[0].path = "x"
    first.append(fsm.DirectoryEntry("y"))
    assert [e.path for e in resp.contents] == ["a"]
    resp.contents = [entry, entry]
    entry.path = "later"
    assert [e.path for e in resp.contents] == ["changed", "changed"]


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer's quarantine holds freed memory")
def test_create_get_set_compare_loop_does_not_grow():
    code = textwrap.dedent("""
        import gc
        from quillbrook_sdk import quillbrook_client_py as u
        m = u.file_service_client_py

        def rss():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * 4096

        def loop(n):
            for i in range(n):
                e = m.DirectoryEntry("p" * 50, i % 2 == 0, i, i)
                r = m.ListDirectoryContentsResponse([e, e], "tok")
                u_ = m.UploadFileRequest("x", "t", b"c" * 100)
                u_.chunk = [1, 2, 3]
                u_.path = "y" * 40
                assert r.contents[1].file_size == i and r == r and not (r != r)
                assert repr(e) and u_ != m.UploadFileRequest()
                try:
                    m.FileMetadata(file_size="bad")
                except TypeError:
                    pass

        loop(20_000)
        gc.collect()
        before = rss()
        loop(100_000)
        gc.collect()
        print(rss() - before)
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert int(done.stdout) < 4 * 1024 * 1024
