"""Enum classes (shared member objects) and the JsonValue and Timestamp classes."""
import pytest

import qb_binding_fixture as fx

Color, Gapped = fx.Color, fx.Gapped


def test_members_are_shared_objects_with_number_and_text():
    assert [int(m) for m in (Color.COLOR_UNSPECIFIED, Color.RED, Color.GREEN)] == [0, 1, 2]
    assert [int(Gapped.TEN), int(Gapped.ELEVEN)] == [10, 11]
    assert repr(Color.GREEN) == str(Color.GREEN) == "Color.GREEN"
    # A member's Python name may differ from its schema name.
    assert repr(Gapped.ELEVEN) == "Gapped.ELEVEN" and not hasattr(Gapped, "eleven")
    assert Color.RED is Color.RED is fx.Sample(color=Color.RED).color
    assert Color.__doc__ is None
    assert (Color.__module__, repr(Color)) == ("builtins", "<class 'builtins.Color'>")
    assert type(Color.RED) is Color


@pytest.mark.parametrize("left, right, equal", [
    (Color.GREEN, 2, True),
    (2, Color.GREEN, True),
    (Color.RED, True, True),
    (Color.COLOR_UNSPECIFIED, False, True),
    (Color.RED, 1.0, False),
    (Color.COLOR_UNSPECIFIED, -1, False),
    (Color.RED, 2**64, False),
    (Color.RED, "RED", False),
    (Color.RED, None, False),
    (Color.COLOR_UNSPECIFIED, Gapped.GAPPED_NONE, False),
    (Color.RED, Color.RED, True),
    (Color.RED, Color.GREEN, False),
    (Gapped.TEN, 10, True),
])
def test_member_equality(left, right, equal):
    assert (left == right) is equal
    assert (left != right) is (not equal)


def test_members_refuse_ordering_hashing_construction_and_integer_use():
    for compare in [lambda: Color.RED < Color.GREEN, lambda: Color.RED >= 1]:
        with pytest.raises(TypeError):
            compare()
    with pytest.raises(TypeError):
        hash(Color.RED)
    with pytest.raises(TypeError):
        {Color.RED}
    with pytest.raises(TypeError):
        Color(1)
    with pytest.raises(TypeError):
        [1, 2][Color.RED]
    with pytest.raises(AttributeError):
        Color.BLUE


def test_rebinding_a_class_attribute_leaves_the_member():
    saved = Color.RED
    try:
        Color.RED = 99
        assert fx.Sample(color=saved).color is saved
    finally:
        Color.RED = saved


@pytest.mark.parametrize("text, written", [
    ("1", "1.0"),
    ("[1, 2.5, -0]", "[1.0,2.5,-0.0]"),
    ('{"a": 1, "a": 2}', '{"a":2.0}'),
    (" null ", "null"),
    ("\t[true, false, {}]\r\n", "[true,false,{}]"),
    ('"\u00e9\\n\\t\\u0001/\\u007f"', '"\u00e9\\n\\t\\u0001/\x7f"'),
    ("1e15", "1000000000000000.0"),
    ("1e16", "1e+16"),
    ("1e-5", "0.00001"),
    ("1.5e-7", "1.5e-7"),
    ("-123.25", "-123.25"),
    ("9007199254740993", "9007199254740992.0"),
    ("[" * 127 + "]" * 127, "[" * 127 + "]" * 127),
])
def test_json_value_reads_and_writes(text, written):
    assert fx.JsonValue(text).to_json() == written
    assert fx.JsonValue(json=text).to_json() == written


@pytest.mark.parametrize("text, message", [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("null x", "trailing characters at line 1 column 6"),
    ("[1,]", "trailing comma at line 1 column 4"),
    ("[" * 128 + "]" * 128, "recursion limit exceeded at line 1 column 128"),
    ("{'a': 1}", "key must be a string at line 1 column 2"),
    ("NaN", "expected value at line 1 column 1"),
    ("1e400", "number out of range at line 1 column 5"),
    ('{"name": "\\udc00"}', "invalid unicode code point at line 1 column 16"),
    ('["\\ud800"]', "lone leading surrogate in hex escape at line 1 column 9"),
])
def test_json_value_refuses_bad_text(text, message):
    with pytest.raises(ValueError) as caught:
        fx.JsonValue(text)
    assert str(caught.value) == message
    assert not hasattr(caught.value, "__notes__")


def test_json_value_arguments_and_non_finite_numbers():
    for bad, name in [(b"1", "bytes"), (None, None), (1, "int")]:
        with pytest.raises(TypeError) as caught:
            fx.JsonValue(bad)
        expected = f"'{name}' object is not an instance of 'str'" if name else (
            "'None' is not an instance of 'str'")
        assert str(caught.value) == expected
        assert caught.value.__notes__ == ["while processing 'json'"]
    for number in [float("nan"), float("inf")]:
        with pytest.raises(ValueError, match=r"^Value\.number_value must be finite; NaN and "
                                              r"Infinity are not valid JSON numbers$"):
            fx.json_value_of_number(number).to_json()
    assert fx.json_value_of_number(0.1).to_json() == "0.1"
    assert fx.JsonValue.__doc__ == (
        "Python-visible `google.protobuf.Value`, represented at construction as JSON.")
    assert fx.JsonValue.__text_signature__ == "(json)"


def test_timestamp_fields():
    assert fx.Timestamp.__text_signature__ == "(seconds=0, nanos=0)"
    assert fx.Timestamp.__doc__ == "Python-visible `google.protobuf.Timestamp` value."
    t = fx.Timestamp()
    assert (t.seconds, t.nanos) == (0, 0)
    for nanos in [-5, 2_000_000_000, -2**31]:
        assert fx.Timestamp(nanos=nanos).nanos == nanos
    assert fx.Timestamp(-2**63, 1).seconds == -2**63
    t.seconds, t.nanos = 2**63 - 1, 7
    assert (t.seconds, t.nanos) == (2**63 - 1, 7)


@pytest.mark.parametrize("kwargs, error, message, note", [
    ({"nanos": 2**31}, OverflowError, "out of range integral type conversion attempted", "nanos"),
    ({"seconds": 1.5}, TypeError, "'float' object cannot be interpreted as an integer", "seconds"),
    ({"seconds": None}, TypeError, "'NoneType' object cannot be interpreted as an integer",
     "seconds"),
    ({"seconds": 2**63}, OverflowError, "Python int too large to convert to C long", "seconds"),
])
def test_timestamp_refuses_bad_numbers(kwargs, error, message, note):
    with pytest.raises(error) as caught:
        fx.Timestamp(**kwargs)
    assert (str(caught.value), caught.value.__notes__) == (message, [f"while processing '{note}'"])
    t = fx.Timestamp(3, 4)
    [(field, value)] = kwargs.items()
    with pytest.raises(error) as caught:
        setattr(t, field, value)
    assert caught.value.__notes__ == ["while processing 'value'"]
    assert (t.seconds, t.nanos) == (3, 4)
