"""uc_client_py record and enum classes: the type surface of every class, from one table."""
import operator
import weakref

import pytest

from uc_class_tables import ENUMS, RECORDS, ONEOFS, arg, fields, members, parameters, uc

ALL_CLASSES = sorted([*RECORDS, *ENUMS], key=str.encode)


def default_text(kind, secret):
    if secret:
        return "[REDACTED]"
    if kind.startswith("e("):
        return members(arg(kind))[0][1]
    return {"s": '""', "i": "0", "b": "false", "m": "{}"}.get(kind) or (
        "MessageField::Unset" if kind.startswith("r(") else
        "[]" if kind.startswith("[") else "None")


def default_value(kind):
    if kind.startswith("o:"):
        return None
    if kind.startswith("e("):
        return getattr(getattr(uc, arg(kind)), members(arg(kind))[0][1])
    if kind.startswith("["):
        return []
    return {"s": "", "i": 0, "b": False, "m": {}}.get(kind)


def test_classes_are_registered_in_byte_order_of_their_names():
    registered = [name for name in uc.__all__ if name in RECORDS or name in ENUMS]
    assert registered == ALL_CLASSES
    assert len(registered) == 78
    assert ALL_CLASSES.index("DataSourceFormat") < ALL_CLASSES.index("DatabricksGcpServiceAccount")
    for name in ALL_CLASSES:
        assert getattr(uc, name).__name__ == name


@pytest.mark.parametrize("name", ALL_CLASSES)
def test_type_object(name):
    cls = getattr(uc, name)
    assert (cls.__module__, cls.__name__, cls.__qualname__) == ("builtins", name, name)
    assert repr(cls) == f"<class 'builtins.{name}'>"
    assert cls.__bases__ == (object,)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert cls.__hash__ is None


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_record_class_defaults_signature_and_repr(name):
    cls = getattr(uc, name)
    params = parameters(name)
    assert cls.__text_signature__ == "(" + ", ".join(f"{p}=None" for p, _, _ in params) + ")"
    assert cls.__doc__ == ""
    obj = cls()
    for p, kind, _ in params:
        value = getattr(obj, p)
        expected = default_value(kind)
        assert value == expected, p
        if kind.startswith("e("):
            assert value is expected
    assert repr(obj) == str(obj) == name + " { " + ", ".join(
        f"{f}: {default_text(kind, secret)}" for f, kind, secret in fields(name)) + " }"
    # None for every parameter is the same as leaving each out.
    assert cls(*[None] * len(params)) == obj
    assert cls(**{p: None for p, _, _ in params}) == obj
    with pytest.raises(TypeError):
        hash(obj)
    with pytest.raises(AttributeError):
        obj.not_a_property = 1
    with pytest.raises(TypeError):
        weakref.ref(obj)
    n = len(params)
    with pytest.raises(TypeError) as info:
        cls(*[None] * (n + 1))
    assert str(info.value) == (
        f"{name}.__new__() takes from 0 to {n} positional arguments but {n + 1} were given")
    assert not getattr(info.value, "__notes__", None)


def sample(kind):
    """A non-default value for a kind, its getter result and its debug text."""
    if kind.startswith("e(") or kind.startswith("e?("):
        enum = arg(kind)
        member = getattr(getattr(uc, enum), members(enum)[-1][1])
        text = members(enum)[-1][1]
        return member, member, text if kind.startswith("e(") else f"Some({text})"
    if kind.startswith("r("):
        nested = getattr(uc, arg(kind))()
        return nested, nested, f"MessageField::Set({nested!r})"
    if kind == "[s]":
        return ("a", "b\"c"), ["a", "b\"c"], '["a", "b\\"c"]'
    if kind.startswith("["):
        nested = getattr(uc, arg(kind))()
        return [nested], [nested], f"[{nested!r}]"
    return {
        "s": ("x\ny", "x\ny", '"x\\ny"'),
        "s?": ("", "", 'Some("")'),
        "i": (-5, -5, "-5"),
        "i?": (2**40, 2**40, f"Some({2**40})"),
        "i?/32": (-(2**31), -(2**31), f"Some({-(2**31)})"),
        "b": (True, True, "true"),
        "b?": (False, False, "Some(false)"),
        "m": ({"k": "v\t"}, {"k": "v\t"}, '{"k": "v\\t"}'),
    }[kind]


def plain_fields():
    for name in sorted(RECORDS):
        for field, kind, secret in fields(name):
            if not kind.startswith("o("):
                yield name, field, kind, secret


@pytest.mark.parametrize("name,field,kind,secret", list(plain_fields()))
def test_every_property_round_trips_through_constructor_and_setter(name, field, kind, secret):
    cls = getattr(uc, name)
    given, read, text = sample(kind)
    built = cls(**{field: given})
    assert getattr(built, field) == read
    if kind.startswith(("e(", "e?(")):
        assert getattr(built, field) is read
    expected = f"{field}: {'[REDACTED]' if secret else text}"
    assert expected in repr(built)
    # The sample of a nested record is its default record, which equals an
    # absent one; every other sample differs from the default.
    assert (built == cls()) is kind.startswith("r(")
    # The setter stores the same value; None clears the optional kinds only.
    obj = cls()
    setattr(obj, field, given)
    assert obj == built
    if kind.endswith("?") or "?(" in kind or kind.startswith("r(") or kind == "i?/32":
        setattr(obj, field, None)
        assert obj == cls()
    else:
        with pytest.raises(TypeError) as info:
            setattr(obj, field, None)
        assert info.value.__notes__ == ["while processing 'value'"]
        assert obj == built
    with pytest.raises(AttributeError, match="^property has no deleter$"):
        delattr(obj, field)


def oneof_members():
    for name in sorted(RECORDS):
        for field, kind, _ in fields(name):
            if kind.startswith("o("):
                for param, member_kind, variant in ONEOFS[arg(kind)]:
                    yield name, field, param, member_kind, variant


def member_value(member_kind):
    kind = member_kind.split()[0]
    return getattr(uc, arg(kind))() if kind.startswith("r(") else "v"


@pytest.mark.parametrize("name,field,param,member_kind,variant", list(oneof_members()))
def test_oneof_members(name, field, param, member_kind, variant):
    cls = getattr(uc, name)
    group = ONEOFS[arg(dict((f, k) for f, k, _ in fields(name))[field])]
    others = [(p, member_value(k)) for p, k, _ in group if p != param]
    value = member_value(member_kind)
    payload = ("[REDACTED]" if member_kind.endswith("secret") else
               repr(value) if member_kind.startswith("r(") else '"v"')
    obj = cls(**{param: value})
    assert getattr(obj, param) == value
    assert all(getattr(obj, other) is None for other, _ in others)
    assert f"{field}: Some({variant}({payload}))" in repr(obj)
    # Setting another member replaces this one; None clears only the current member.
    other, other_value = others[0]
    setattr(obj, other, other_value)
    assert getattr(obj, param) is None
    setattr(obj, param, None)
    assert getattr(obj, other) == other_value
    setattr(obj, other, None)
    assert obj == cls() and f"{field}: None" in repr(obj)
    # Given together, the last member in parameter order wins.
    order = [p for p, _, _ in parameters(name)]
    both = cls(**{param: value, other: other_value})
    assert both == (cls(**{param: value}) if order.index(param) > order.index(other)
                    else cls(**{other: other_value}))


@pytest.mark.parametrize("enum", sorted(ENUMS))
def test_enum_class(enum):
    cls = getattr(uc, enum)
    assert cls.__doc__ is None
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        cls(0)
    listed = [name for name in vars(cls) if not name.startswith("_")]
    assert listed == [name for _, name in members(enum)]
    for number, name in members(enum):
        member = getattr(cls, name)
        assert type(member) is cls
        assert int(member) == number
        assert repr(member) == str(member) == f"{enum}.{name}"
        assert member == number and number == member and not (member != number)
        assert member != number + 1
        with pytest.raises(TypeError):
            hash(member)
        with pytest.raises(TypeError):
            operator.index(member)


def test_property_docstrings():
    documented = {
        ("PolicyInfo", "row_filter"):
            "The row-filter function to invoke. Set only when policy_type is POLICY_TYPE_ROW_FILTER.",
        ("PolicyInfo", "column_mask"):
            "The column-mask function to invoke. Set only when policy_type is "
            "POLICY_TYPE_COLUMN_MASK.",
        ("FunctionArg", "alias"): "References a column via its `MatchColumn.alias`.",
        ("FunctionArg", "constant"): "A literal constant value, passed as-is to the function.",
        ("TemporaryCredential", "azure_user_delegation_sas"): "Credentials for Azure Blob Storage.",
        ("TemporaryCredential", "azure_aad"): "Credentials for Azure Active Directory.",
        ("TemporaryCredential", "aws_temp_credentials"): "Credentials for AWS S3.",
        ("TemporaryCredential", "gcp_oauth_token"): "Credentials for Google Cloud Storage.",
        ("TemporaryCredential", "r2_temp_credentials"): "Credentials for R2.",
        ("AzureServicePrincipal", "client_secret"):
            "The client secret generated for the above app ID in AAD.",
        ("AzureServicePrincipal", "federated_token_file"):
            "Location of the file containing a federated token, specifically useful\n"
            "    for workload identity federation.",
    }
    for name in RECORDS:
        for param, _, _ in parameters(name):
            assert getattr(getattr(uc, name), param).__doc__ == documented.get((name, param))
