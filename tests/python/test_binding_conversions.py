"""Conversions per field kind: what getters return, what setters and constructors accept.

Classes come from the test-only module qb_binding_fixture (see test_binding_classes.py).
"""
import threading
import time

import pytest

import qb_binding_fixture as fx
import quillbrook_sdk.quillbrook_client_py as umbrella

INT_RANGE = "out of range integral type conversion attempted"


def failure(call):
    try:
        call()
    except Exception as e:  # noqa: BLE001 - the type is part of what is checked
        return type(e), str(e), getattr(e, "__notes__", [])
    return None


class NotAnInt:
    pass


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Exploding:
    def __len__(self):
        raise ZeroDivisionError("len")

    def __getitem__(self, i):
        if i < 2:
            return 7 + i
        raise IndexError


def numpy_bool(truth, with_bool=True):
    """A stand-in for numpy's boolean scalar, recognised by module and type name."""
    body = {"__module__": "numpy"}
    if with_bool:
        body["__bool__"] = lambda self: truth
    return type("bool_", (), body)()


# (field, value, exception type, message or None for CPython's own)
BAD_VALUES = [
    ("name", 5, TypeError, "'int' object is not an instance of 'str'"),
    ("name", None, TypeError, "'None' is not an instance of 'str'"),
    ("name", b"x", TypeError, "'bytes' object is not an instance of 'str'"),
    ("name", "\ud800", UnicodeEncodeError, None),
    ("note", 1.5, TypeError, "'float' object is not an instance of 'str'"),
    ("size", 2**31, OverflowError, INT_RANGE),
    ("size", -2**31 - 1, OverflowError, INT_RANGE),
    ("size", 2**64, OverflowError, None),
    ("size", 1.5, TypeError, None),
    ("size", "1", TypeError, None),
    ("count", -1, OverflowError, INT_RANGE),
    ("count", 2**32, OverflowError, INT_RANGE),
    ("limit", 2**31, OverflowError, INT_RANGE),
    ("version", 2**63, OverflowError, None),
    ("version", NotAnInt(), TypeError, None),
    ("offset", 2**63, OverflowError, None),
    ("enabled", 1, TypeError, "'int' object is not an instance of 'bool'"),
    ("enabled", None, TypeError, "'None' is not an instance of 'bool'"),
    ("flag", 0, TypeError, "'int' object is not an instance of 'bool'"),
    ("flag", numpy_bool(True, with_bool=False), TypeError,
     "object of type '<class 'numpy.bool_'>' does not define a '__bool__' conversion"),
    ("payload", "abc", TypeError, "Can't extract `str` to `Vec`"),
    ("payload", 5, TypeError, "'int' object is not an instance of 'Sequence'"),
    ("payload", None, TypeError, "'None' is not an instance of 'Sequence'"),
    ("payload", [1, 256], OverflowError, INT_RANGE),
    ("payload", [-1], OverflowError, INT_RANGE),
    ("payload", [1, "a"], TypeError, None),
    ("color", 1, TypeError, "'int' object is not an instance of 'Color'"),
    ("color", "RED", TypeError, "'str' object is not an instance of 'Color'"),
    ("color", fx.Gapped.TEN, TypeError, "'Gapped' object is not an instance of 'Color'"),
    ("color", None, TypeError, "'None' is not an instance of 'Color'"),
    ("shade", 2, TypeError, "'int' object is not an instance of 'Color'"),
    ("inner", fx.Sample(), TypeError, "'Sample' object is not an instance of 'Inner'"),
    ("inner", {"label": "x"}, TypeError, "'dict' object is not an instance of 'Inner'"),
    ("tags", "abc", TypeError, "Can't extract `str` to `Vec`"),
    ("tags", {"a"}, TypeError, "'set' object is not an instance of 'Sequence'"),
    ("tags", (x for x in "ab"), TypeError, "'generator' object is not an instance of 'Sequence'"),
    ("tags", ["a", 1], TypeError, "'int' object is not an instance of 'str'"),
    ("tags", None, TypeError, "'None' is not an instance of 'Sequence'"),
    ("items", [fx.Inner(), 3], TypeError, "'int' object is not an instance of 'Inner'"),
    ("items", {"a": fx.Inner()}, TypeError, "'dict' object is not an instance of 'Sequence'"),
    ("labels", [("a", "b")], TypeError, "'list' object is not an instance of 'dict'"),
    ("labels", {"a": 1}, TypeError, "'int' object is not an instance of 'str'"),
    ("labels", {1: "a"}, TypeError, "'int' object is not an instance of 'str'"),
    ("labels", None, TypeError, "'None' is not an instance of 'dict'"),
    ("named", {"a": "b"}, TypeError, "'str' object is not an instance of 'Inner'"),
    ("created_at", 5, TypeError, "'int' object is not an instance of 'Timestamp'"),
    ("literal", "[1]", TypeError, "'str' object is not an instance of 'JsonValue'"),
    ("inner_choice", "x", TypeError, "'str' object is not an instance of 'Inner'"),
    ("text_choice", 1, TypeError, "'int' object is not an instance of 'str'"),
]


@pytest.mark.parametrize("field, value, error, message", BAD_VALUES)
def test_bad_values_raise_the_conversion_error_with_the_parameter_note(field, value, error, message):
    if value is not None:  # a constructor takes None as "not given"
        built = failure(lambda: fx.Sample(**{field: value}))
        assert built[0] is error and built[2] == [f"while processing '{field}'"]
        if message is not None:
            assert built[1] == message
    s = fx.Sample(name="kept", size=7, flag=True, payload=b"p", tags=["t"], labels={"k": "v"},
                  color=fx.Color.RED, inner=fx.Inner("i"), text_choice="c")
    before = {name: repr(getattr(s, name)) for name in ["name", "size", "flag", "payload", "tags",
                                                        "labels", "color", "inner", "text_choice"]}
    if isinstance(value, type(x for x in "")):
        return  # consumed by the constructor above
    set_failure = failure(lambda: setattr(s, field, value))
    assert set_failure[0] is error and set_failure[2] == ["while processing 'value'"]
    if message is not None:
        assert set_failure[1] == message
    assert {name: repr(getattr(s, name)) for name in before} == before


def test_the_note_goes_to_the_first_failing_parameter_only():
    e = failure(lambda: fx.Sample(size=2**40, count=-1))
    assert e == (OverflowError, INT_RANGE, ["while processing 'size'"])


def test_non_integers_and_64_bit_overflow_keep_cpythons_own_errors():
    assert failure(lambda: fx.Sample(version=1.5)) == (
        TypeError, "'float' object cannot be interpreted as an integer", ["while processing 'version'"])
    assert failure(lambda: fx.Sample(size=2**64)) == (
        OverflowError, "Python int too large to convert to C long", ["while processing 'size'"])


GOOD_VALUES = [
    ("name", "é\x00", "é\x00"),
    ("note", "", ""),
    ("size", -2**31, -2**31),
    ("size", Index(5), 5),
    ("count", 2**32 - 1, 2**32 - 1),
    ("version", True, 1),
    ("version", -2**63, -2**63),
    ("offset", 0, 0),
    ("limit", -1, -1),
    ("enabled", True, True),
    ("flag", False, False),
    ("flag", numpy_bool(True), True),
    ("payload", bytearray(b"ab"), b"ab"),
    ("payload", [1, 2, 255], b"\x01\x02\xff"),
    ("payload", (0,), b"\x00"),
    ("payload", memoryview(b"xy"), b"xy"),
    ("payload", Exploding(), b"\x07\x08"),
    ("tags", ("a", "b"), ["a", "b"]),
    ("tags", [], []),
    ("labels", {"a": "b", "": ""}, {"a": "b", "": ""}),
]


@pytest.mark.parametrize("field, value, expected", GOOD_VALUES)
def test_good_values_read_back(field, value, expected):
    assert getattr(fx.Sample(**{field: value}), field) == expected
    s = fx.Sample()
    setattr(s, field, value)
    assert getattr(s, field) == expected
    assert type(getattr(s, field)) is type(expected)


def test_defaults_of_every_kind():
    s = fx.Sample()
    assert (s.name, s.note, s.size, s.count, s.version, s.enabled, s.flag, s.offset, s.limit) == (
        "", None, 0, 0, 0, False, None, None, None)
    assert (s.payload, s.tags, s.items, s.labels, s.named) == (b"", [], [], {}, {})
    assert s.color is fx.Color.COLOR_UNSPECIFIED and s.shade is None
    assert (s.inner, s.created_at, s.literal) == (None, None, None)
    assert (s.inner_choice, s.text_choice, s.json_choice) == (None, None, None)


def test_optional_kinds_take_none_as_absent():
    s = fx.Sample(note="n", flag=True, offset=1, limit=2, shade=fx.Color.RED, inner=fx.Inner(),
                  created_at=fx.Timestamp(), literal=fx.JsonValue("1"))
    for name in ["note", "flag", "offset", "limit", "shade", "inner", "created_at", "literal"]:
        setattr(s, name, None)
        assert getattr(s, name) is None
    assert s == fx.Sample()


def test_enum_fields_return_the_shared_members():
    s = fx.Sample(color=fx.Color.GREEN, shade=fx.Color.RED, gap=fx.Gapped.ELEVEN)
    assert s.color is fx.Color.GREEN and s.shade is fx.Color.RED and s.gap is fx.Gapped.ELEVEN
    # Numbers that name no member (kept from decoded data): a plain enum reads member 0, an
    # optional one None; equality still sees the stored number.
    d = fx.decoded_sample()
    assert d.color is fx.Color.COLOR_UNSPECIFIED and d.shade is None and d.gap is fx.Gapped.TEN
    assert d != fx.Sample(gap=fx.Gapped.TEN)


def test_maps_compare_without_order():
    a = fx.Sample(labels={str(i): "v" for i in range(50)})
    b = fx.Sample(labels={str(i): "v" for i in reversed(range(50))})
    assert a == b
    assert dict(sorted(a.labels.items())) == {str(i): "v" for i in range(50)}
    named = fx.Sample(named={"a": fx.Inner("x"), "b": fx.Inner("y")}).named
    assert {k: v.label for k, v in named.items()} == {"a": "x", "b": "y"}


def test_dict_subclass_and_sequence_subclasses_are_accepted():
    class D(dict):
        def items(self):
            raise AssertionError("the mapping is read directly")

    class L(list):
        pass

    s = fx.Sample(labels=D(a="b"), tags=L(["x"]), items=L([fx.Inner("y")]))
    assert s.labels == {"a": "b"} and s.tags == ["x"] and s.items[0].label == "y"


class Distinct(str):
    """A str each instance of which is a dict key of its own."""

    __hash__ = object.__hash__

    def __eq__(self, other):
        return self is other


def test_dict_keys_of_one_text_give_one_entry_with_the_last_value():
    for keys in ([Distinct("a"), Distinct("a")], ["a", Distinct("a")], [Distinct("a"), "a"]):
        labels = dict(zip(keys, ["1", "2"]))
        assert len(labels) == 2
        s = fx.Sample(labels=labels, named=dict(zip(keys, [fx.Inner("x"), fx.Inner("y")])))
        assert s.labels == {"a": "2"} and s.named["a"].label == "y"
        assert s == fx.Sample(labels={"a": "2"}, named={"a": fx.Inner("y")})


def test_a_text_map_keeps_its_entries_while_other_threads_encode_and_empty_it():
    """The dict's walk must not read an entry after waiting: a value whose
    UTF-8 another thread is making holds that value's lock, and waiting for it
    lets a third thread free the entry's key. Every key read back must be one
    the dict held, with its value. (Under the GIL the conversion runs whole;
    the free-threaded interpreter is where this catches a fault.)"""
    for trial in range(4):
        wide = "\u00e9" * 20_000_000 + str(trial)  # its UTF-8 is made on first use
        labels = {f"key-{i}-{trial}": "v" for i in range(32)}
        labels[f"wide-{trial}"] = wide
        labels.update({f"tail-{i}-{trial}": "t" for i in range(32)})
        start = threading.Barrier(3)
        junk = []

        def encode():
            start.wait()
            fx.Sample(name=wide)

        def empty():
            start.wait()
            time.sleep(0.002)
            labels.clear()
            junk.extend(f"junk-{i}-{trial}-" * 2 for i in range(10_000))

        threads = [threading.Thread(target=encode), threading.Thread(target=empty)]
        for t in threads:
            t.start()
        start.wait()
        got = fx.Sample(labels=labels).labels
        for t in threads:
            t.join()
        for key, value in got.items():
            kind = key.split("-")[0]
            assert kind in ("key", "wide", "tail") and key.endswith(f"-{trial}"), key[:40]
            assert value == {"key": "v", "wide": wide, "tail": "t"}[kind], key
    # Both roads read every kind of text: inline ASCII, made UTF-8, str subclasses.
    for labels in ({"a": "b" * 100}, {"\u00e9": "\u00fc"}, {"a": "\U0001f600", "b": "c"},
                   {Distinct("a"): "x", "b": "y"}):
        assert fx.Sample(labels=labels).labels == {str(k): v for k, v in labels.items()}


class Claims:
    """A sequence whose length claims far more items than it holds."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return 2**62

    def __getitem__(self, i):
        return self.items[i]   # IndexError ends the iteration


def test_a_sequence_length_is_only_a_capacity_hint():
    """No length makes a conversion reserve more than a bounded amount: the
    items that really arrive are converted, in all three modules."""
    cp = umbrella.quillbrook_control_plane_client_py
    uc = umbrella.uc_client_py
    fsm = umbrella.file_service_client_py
    assert cp.WorkspaceSources(Claims(["p", "q"])).paths == ["p", "q"]
    assert [c.name for c in uc.Table(columns=Claims([uc.Column(name="c")])).columns] == ["c"]
    sample = fx.Sample(tags=Claims([]), items=Claims([fx.Inner("y")]), payload=Claims([1, 2]))
    assert (sample.tags, sample.items[0].label, sample.payload) == ([], "y", b"\x01\x02")
    # The items are read (and the bad one refused) before anything is sent.
    with pytest.raises(OverflowError) as caught:
        fsm.FileServiceClient("http://127.0.0.1:9/").upload_file("a", Claims([1, 256]))
    assert caught.value.__notes__ == ["while processing 'data'"]


class Interrupted:
    """An argument whose own code runs a signal handler that raises."""

    def __len__(self):
        raise KeyboardInterrupt

    def __index__(self):
        raise KeyboardInterrupt

    def __getitem__(self, i):
        raise IndexError


class NoteRefused(Exception):
    def add_note(self, note):
        raise RuntimeError("no notes")


class RefusesNotes:
    def __index__(self):
        raise NoteRefused("index")


def test_a_failure_to_add_the_parameter_note_is_raised_over_the_original():
    with pytest.raises(RuntimeError, match="no notes") as caught:
        fx.Sample(size=RefusesNotes())
    assert type(caught.value.__context__) is NoteRefused


@pytest.mark.parametrize("act", [
    lambda: fx.Sample(payload=Interrupted()),
    lambda: fx.Sample(tags=Interrupted()),
    lambda: fx.Sample(size=Interrupted()),
    lambda: setattr(fx.Sample(), "items", Interrupted()),
    lambda: fx.Color.RED == Interrupted(),
    lambda: umbrella.uc_client_py.Table(columns=Interrupted()),
    lambda: umbrella.quillbrook_control_plane_client_py.WorkspaceSources(Interrupted()),
], ids=["bytes", "texts", "integer", "setter", "enum equality", "uc list", "cp list"])
def test_a_keyboard_interrupt_from_an_arguments_own_code_is_never_swallowed(act):
    with pytest.raises(KeyboardInterrupt):
        act()


class MyOwnBaseException(BaseException):
    pass


def failing_length(error, items):
    """A sequence whose `__len__` raises `error` and whose items are `items`."""

    class Sequence:
        def __len__(self):
            raise error

        def __getitem__(self, i):
            return items[i]

    return Sequence()


def _length_failure_targets():
    cp = umbrella.quillbrook_control_plane_client_py
    uc = umbrella.uc_client_py
    fsm = umbrella.file_service_client_py
    column = uc.Column(name="c")
    return [
        (lambda s: fx.Sample(payload=s).payload, [1, 2], b"\x01\x02"),
        (lambda s: fx.Sample(tags=s).tags, ["a"], ["a"]),
        (lambda s: cp.UvPipInstall(packages=s).packages, ["p"], ["p"]),
        (lambda s: uc.PermissionsChange(add=s).add, ["ALL"], ["ALL"]),
        (lambda s: uc.Table(columns=s).columns, [column], [column]),
        (lambda s: fsm.DownloadFileResponse(chunk=s).chunk, [7], b"\x07"),
    ]


def test_a_failing_length_is_ignored_unless_it_is_not_an_ordinary_error():
    """A length asked only as a capacity hint: an ordinary error of it is
    dropped and the items still arrive, in every module; any other
    BaseException comes out of the conversion as it was raised."""
    for convert, items, expected in _length_failure_targets():
        for error in (RuntimeError("len"), ZeroDivisionError(), MemoryError()):
            assert convert(failing_length(error, items)) == expected, error
        for error in (KeyboardInterrupt(), SystemExit(3), GeneratorExit(), MyOwnBaseException()):
            with pytest.raises(BaseException) as caught:
                convert(failing_length(error, items))
            assert caught.value is error


# Oneof: constructor and setter matrices over the group inner_choice / text_choice / json_choice.
def choice(s):
    return tuple(x is not None for x in (s.inner_choice, s.text_choice, s.json_choice))


@pytest.mark.parametrize("kwargs, expected", [
    ({}, (False, False, False)),
    ({"inner_choice": fx.Inner()}, (True, False, False)),
    ({"inner_choice": fx.Inner(), "text_choice": "t"}, (False, True, False)),
    ({"text_choice": "t", "inner_choice": fx.Inner()}, (False, True, False)),
    ({"inner_choice": fx.Inner(), "json_choice": fx.JsonValue("1"), "text_choice": None},
     (False, False, True)),
    ({"inner_choice": None}, (False, False, False)),
])
def test_oneof_constructor_last_member_in_parameter_order_wins(kwargs, expected):
    assert choice(fx.Sample(**kwargs)) == expected


@pytest.mark.parametrize("start, member, value, expected", [
    (None, "text_choice", "t", (False, True, False)),
    ("inner_choice", "text_choice", "t", (False, True, False)),
    ("text_choice", "inner_choice", fx.Inner(), (True, False, False)),
    ("text_choice", "text_choice", None, (False, False, False)),
    ("text_choice", "inner_choice", None, (False, True, False)),
    (None, "json_choice", None, (False, False, False)),
    ("json_choice", "json_choice", None, (False, False, False)),
    ("json_choice", "text_choice", None, (False, False, True)),
])
def test_oneof_setters(start, member, value, expected):
    values = {"inner_choice": fx.Inner(), "text_choice": "s", "json_choice": fx.JsonValue("2")}
    s = fx.Sample(**({start: values[start]} if start else {}))
    setattr(s, member, value)
    assert choice(s) == expected


def test_oneof_set_with_default_contents_differs_from_unset():
    assert fx.Sample(text_choice="") != fx.Sample()
    assert fx.Sample(text_choice="").text_choice == ""
    s = fx.Sample(text_choice="a")
    assert failure(lambda: setattr(s, "inner_choice", 5))[2] == ["while processing 'value'"]
    assert s.text_choice == "a"


def test_a_style_renames_texts_for_its_class():
    e = failure(lambda: fx.Styled(values="abc"))
    assert e == (TypeError, "a str is not a list here", ["while processing 'values'"])
    s = fx.Styled()
    assert failure(lambda: setattr(s, "values", 5))[2] == ["while processing 'new_value'"]
