"""uc_client_py record and enum classes: conversion errors, debug text, copies and equality."""
import inspect

import pytest

from uc_class_tables import uc


def error_of(action):
    try:
        action()
    except BaseException as e:  # noqa: BLE001 - the test inspects whatever is raised
        return type(e), str(e), getattr(e, "__notes__", [])
    raise AssertionError("no exception")


def not_instance(type_name, expected):
    return f"'{type_name}' object is not an instance of '{expected}'"


def set_on(cls, name, value):
    return lambda: setattr(cls(), name, value)


BAD_ARGUMENTS = [
    # (action, exception type, message, notes)
    (lambda: uc.Volume(name=1), TypeError, not_instance("int", "str"), ["while processing 'name'"]),
    (lambda: uc.Volume(name=1, comment=2), TypeError, not_instance("int", "str"),
     ["while processing 'name'"]),
    (lambda: uc.Volume(volume_type=1), TypeError, not_instance("int", "VolumeType"),
     ["while processing 'volume_type'"]),
    (lambda: uc.Table(table_type=uc.VolumeType.MANAGED), TypeError,
     not_instance("VolumeType", "TableType"), ["while processing 'table_type'"]),
    (lambda: uc.Table(table_type="MANAGED"), TypeError, not_instance("str", "TableType"),
     ["while processing 'table_type'"]),
    (set_on(uc.Table, "table_type", None), TypeError, "'None' is not an instance of 'TableType'",
     ["while processing 'value'"]),
    (lambda: uc.Credential(aws_iam_role=5), TypeError, not_instance("int", "AwsIamRoleConfig"),
     ["while processing 'aws_iam_role'"]),
    (set_on(uc.Credential, "aws_iam_role", "s"), TypeError, not_instance("str", "AwsIamRoleConfig"),
     ["while processing 'value'"]),
    (lambda: uc.Credential(azure_storage_key=uc.AzureAad()), TypeError,
     not_instance("AzureAad", "AzureStorageKey"), ["while processing 'azure_storage_key'"]),
    (lambda: uc.TemporaryCredential(aws_temp_credentials=uc.AzureAad()), TypeError,
     not_instance("AzureAad", "AwsTemporaryCredentials"),
     ["while processing 'aws_temp_credentials'"]),
    (lambda: uc.TagPolicy(values="x"), TypeError, "Can't extract `str` to `Vec`",
     ["while processing 'values'"]),
    (lambda: uc.TagPolicy(values=[uc.Value(), 3]), TypeError, not_instance("int", "Value"),
     ["while processing 'values'"]),
    (lambda: uc.Share(objects={1}), TypeError, not_instance("set", "Sequence"),
     ["while processing 'objects'"]),
    (lambda: uc.Schema(properties=[("a", "b")]), TypeError, not_instance("list", "dict"),
     ["while processing 'properties'"]),
    (lambda: uc.Schema(properties={"a": 1}), TypeError, not_instance("int", "str"),
     ["while processing 'properties'"]),
    (lambda: uc.PrivilegeAssignment(privileges=["a", None]), TypeError,
     "'None' is not an instance of 'str'", ["while processing 'privileges'"]),
    (lambda: uc.GetTableExistsResponse(table_exists=1), TypeError, not_instance("int", "bool"),
     ["while processing 'table_exists'"]),
    (lambda: uc.Column(position=2**31), OverflowError,
     "out of range integral type conversion attempted", ["while processing 'position'"]),
    (set_on(uc.FunctionParameterInfo, "type_scale", -(2**31) - 1), OverflowError,
     "out of range integral type conversion attempted", ["while processing 'value'"]),
    (set_on(uc.Volume, "name", None), TypeError, "'None' is not an instance of 'str'",
     ["while processing 'value'"]),
    (lambda: uc.Volume(*range(16)), TypeError,
     "Volume.__new__() takes from 0 to 15 positional arguments but 16 were given", []),
    (lambda: uc.AzureAad(None, None), TypeError,
     "AzureAad.__new__() takes from 0 to 1 positional arguments but 2 were given", []),
    (lambda: uc.Volume(foo=1), TypeError,
     "Volume.__new__() got an unexpected keyword argument 'foo'", []),
    (lambda: uc.Value("a", name="b"), TypeError,
     "Value.__new__() got multiple values for argument 'name'", []),
    (lambda: delattr(uc.Volume(), "name"), AttributeError, "property has no deleter", []),
]


@pytest.mark.parametrize("case", range(len(BAD_ARGUMENTS)))
def test_bad_arguments(case):
    action, kind, message, notes = BAD_ARGUMENTS[case]
    assert error_of(action) == (kind, message, notes)


def test_integer_conversions_are_cpythons():
    mv = uc.ModelVersion(version=True)
    assert mv.version == 1
    kind, _, notes = error_of(lambda: uc.ModelVersion(version=2**63))
    assert (kind, notes) == (OverflowError, ["while processing 'version'"])
    kind, _, notes = error_of(lambda: setattr(mv, "version", 1.5))
    assert (kind, notes) == (TypeError, ["while processing 'value'"])
    assert mv.version == 1


REPRS = [
    (uc.Value(), 'Value { name: "" }'),
    (uc.AwsIamRoleConfig(secret_access_key="k", session_token="t", access_key_id="id"),
     'AwsIamRoleConfig { role_arn: "", region: None, access_key_id: Some("id"), '
     'secret_access_key: [REDACTED], session_token: [REDACTED], external_id: None }'),
    (uc.AzureStorageKey(account_key="secret"),
     'AzureStorageKey { account_name: "", account_key: [REDACTED] }'),
    (uc.AzureServicePrincipal(federated_token_file=""),
     'AzureServicePrincipal { directory_id: "", application_id: "", '
     'credential: Some(FederatedTokenFile("")) }'),
    (uc.AzureServicePrincipal(client_secret="s3cr3t"),
     'AzureServicePrincipal { directory_id: "", application_id: "", '
     'credential: Some(ClientSecret([REDACTED])) }'),
    (uc.TemporaryCredential(),
     'TemporaryCredential { expiration_time: 0, url: "", credentials: None }'),
    (uc.TemporaryCredential(aws_temp_credentials=uc.AwsTemporaryCredentials(
        access_key_id="a", access_point="p", secret_access_key="s", session_token="t")),
     'TemporaryCredential { expiration_time: 0, url: "", credentials: Some(AwsTempCredentials('
     'AwsTemporaryCredentials { access_key_id: "a", access_point: "p", secret_access_key: "s", '
     'session_token: "t" })) }'),
    (uc.Dependency(table=uc.TableDependency()),
     'Dependency { dependency: Some(Table(TableDependency { table_full_name: "" })) }'),
    (uc.Dependency(), "Dependency { dependency: None }"),
    (uc.PolicyInfo(column_mask=uc.FunctionRef(function_name="f", using=[
        uc.FunctionArg(alias="a"), uc.FunctionArg(constant="1"), uc.FunctionArg()])),
     'PolicyInfo { name: "", id: None, on_securable_type: "", on_securable_fullname: "", '
     'policy_type: POLICY_TYPE_UNSPECIFIED, to_principals: [], except_principals: [], '
     'when_condition: None, match_columns: [], comment: None, created_at: None, '
     'updated_at: None, function: Some(ColumnMask(FunctionRef { function_name: "f", using: ['
     'FunctionArg { value: Some(Alias("a")) }, FunctionArg { value: Some(Constant("1")) }, '
     'FunctionArg { value: None }] })) }'),
    (uc.Table(view_dependencies=uc.DependencyList()).view_dependencies,
     "DependencyList { dependencies: [] }"),
    (uc.GetPermissionsResponse(privilege_assignments=[uc.PrivilegeAssignment()]),
     'GetPermissionsResponse { privilege_assignments: [PrivilegeAssignment { principal: "", '
     'privileges: [] }], next_page_token: None }'),
    (uc.DataObject(data_object_type=uc.DataObjectType.VOLUME,
                   history_data_sharing_status=uc.HistoryStatus.ENABLED, enable_cdf=False),
     'DataObject { name: "", data_object_type: VOLUME, added_at: None, added_by: None, '
     'comment: None, shared_as: None, partitions: [], enable_cdf: Some(false), '
     'history_data_sharing_status: Some(ENABLED), start_version: None }'),
    (uc.Value(name="q\"b\\n\nt\t0\0'é\u200b"), 'Value { name: "q\\"b\\\\n\\nt\\t0\\0\'é\\u{200b}" }'),
    (uc.Value(name="\x07\x0b\x7f\xa0\xad\u0301\u0378\u00e9\U0001F600\ue000\u2028\ufeff\u0600a\tb"),
     'Value { name: "\\u{7}\\u{b}\\u{7f}\\u{a0}\\u{ad}\\u{301}\\u{378}\u00e9\U0001F600\\u{e000}'
     '\\u{2028}\\u{feff}\\u{600}a\\tb" }'),
    (uc.Secret(keys=["a", "b"], values={"a": "1", "b": "2"}, version=3),
     'Secret { name: "", id: None, keys: ["a", "b"], version: 3, values: [REDACTED], comment: None, '
     'owner: None, created_at: None, created_by: None, updated_at: None, updated_by: None, '
     'metastore_id: None }'),
]


@pytest.mark.parametrize("case", range(len(REPRS)))
def test_debug_text(case):
    obj, text = REPRS[case]
    assert repr(obj) == str(obj) == text


def test_redacted_fields_hide_their_values_but_count_for_equality():
    a = uc.Credential(name="c", aws_iam_role=uc.AwsIamRoleConfig(role_arn="arn"))
    b = uc.Credential(name="c")
    assert repr(a) == repr(b) and a != b
    s1, s2 = uc.Secret(values={"k": "1", "j": "2"}), uc.Secret(values={"j": "2", "k": "1"})
    assert s1 == s2
    s2.values = {"j": "2", "k": "x"}
    assert repr(s1) == repr(s2) and s1 != s2
    long = "x" * 100_000
    assert repr(uc.Value(name=long)) == f'Value {{ name: "{long}" }}'


def test_values_are_copied_in_and_out():
    dep = uc.TableDependency(table_full_name="a.b.c")
    holder = uc.Dependency(table=dep)
    dep.table_full_name = "changed"
    assert holder.table.table_full_name == "a.b.c"
    read = holder.table
    read.table_full_name = "also changed"
    assert holder.table.table_full_name == "a.b.c"
    assert holder.table == holder.table and holder.table is not holder.table
    props = {"k": "v"}
    cat = uc.Catalog(properties=props)
    props["k2"] = "v2"
    cat.properties["k3"] = "v3"
    assert cat.properties == {"k": "v"}
    values = [uc.Value(name="a")]
    policy = uc.TagPolicy(values=values)
    values[0].name = "b"
    assert [v.name for v in policy.values] == ["a"]


def test_equality_rules():
    assert uc.Volume(name="v") == uc.Volume(name="v")
    assert uc.Volume(name="v") != uc.Volume(name="w")
    assert uc.Value() != uc.AzureAad() and not (uc.Value() == uc.AzureAad())
    assert uc.Value() != 0 and uc.Value() != None  # noqa: E711
    v = uc.Value()
    assert v == v and not (v != v)
    with pytest.raises(TypeError):
        _ = uc.Value() < uc.Value()
    # Absent differs from the default member and from the empty text.
    assert uc.Catalog(catalog_type=uc.CatalogType.CATALOG_TYPE_UNSPECIFIED) != uc.Catalog()
    assert uc.Provider(id="") != uc.Provider() == uc.Provider(name=None)
    # Order matters in lists, not in maps; oneof members are told apart.
    a, b = uc.RecipientToken(id="a"), uc.RecipientToken(id="b")
    assert uc.Recipient(tokens=[a, b]) != uc.Recipient(tokens=[b, a])
    f = uc.FunctionRef(function_name="f")
    assert uc.PolicyInfo(row_filter=f) != uc.PolicyInfo(column_mask=f)
    assert uc.TemporaryCredential(azure_aad=uc.AzureAad()) != uc.TemporaryCredential(
        gcp_oauth_token=uc.GcpOauthToken())

    class Weird:
        def __eq__(self, other):
            return Truthless()

    class Truthless:
        def __bool__(self):
            raise ValueError("no truth")

    with pytest.raises(ValueError, match="no truth"):
        _ = uc.Value() != Weird()


def test_enum_members_are_shared_and_compare_by_number():
    table = uc.Table(table_type=uc.TableType.METRIC_VIEW)
    assert table.table_type is uc.TableType.METRIC_VIEW and int(table.table_type) == 9
    assert uc.DataObject(data_object_type=uc.DataObjectType.AGENT_SKILL).data_object_type is (
        uc.DataObjectType.AGENT_SKILL)
    assert int(uc.HistoryStatus.DISABLED) == 0
    assert uc.VolumeType.EXTERNAL == True and uc.VolumeType.MANAGED != True  # noqa: E712
    assert uc.VolumeType.MANAGED != uc.AgentSkillType.MANAGED
    assert not (uc.VolumeType.MANAGED == uc.AgentSkillType.MANAGED)
    for other in (None, "MANAGED", 2.0, 2**70, -(2**70)):
        assert uc.VolumeType.MANAGED != other and not (uc.VolumeType.MANAGED == other)
    for op in ("<", "<=", ">", ">="):
        with pytest.raises(TypeError):
            eval(f"a {op} b", {"a": uc.TableType.MANAGED, "b": uc.TableType.EXTERNAL})
    # Rebinding a class attribute leaves the shared member in place.
    managed = uc.TableType.MANAGED
    try:
        uc.TableType.MANAGED = 99
        assert uc.Table(table_type=managed).table_type is managed
    finally:
        uc.TableType.MANAGED = managed


# The nested record fields and oneof members of every record class, found by
# probing the module itself: a parameter that accepts an instance of a record
# class holds that class; two such parameters whose setters clear each other
# are members of one oneof.
def record_classes():
    return [getattr(uc, n) for n in uc.__all__[31:]
            if isinstance(getattr(uc, n), type) and getattr(uc, n).__text_signature__]


def record_fields():
    classes = record_classes()
    for cls in classes:
        typed = {}
        for param in inspect.signature(cls).parameters:
            if getattr(cls(), param) is not None:
                continue
            for candidate in classes:
                try:
                    cls(**{param: candidate()})
                except TypeError:
                    continue
                typed[param] = candidate
                break
        for param, kind in typed.items():
            probe = cls(**{param: kind()})
            oneof = False
            for other, other_kind in typed.items():
                if other != param:
                    setattr(probe, other, other_kind())
                    oneof = oneof or getattr(probe, param) is None
            yield cls, param, kind, oneof


RECORD_FIELDS = list(record_fields())
NESTED = [(c, p, k) for c, p, k, oneof in RECORD_FIELDS if not oneof]
ONEOF_MEMBERS = [(c, p, k) for c, p, k, oneof in RECORD_FIELDS if oneof]


def not_default(kind):
    """Instances of `kind` that differ from its default record: each field set
    to a value of its own kind, and each unset optional text set to the empty
    text (present is not default)."""
    for param in inspect.signature(kind).parameters:
        for value in ("x", 1, True, "", *([c()] for c in record_classes())):
            try:
                made = kind(**{param: value})
            except TypeError:
                continue
            if repr(made) != repr(kind()):
                yield made


def test_the_probe_finds_the_nested_fields():
    names = {f"{c.__name__}.{p}" for c, p, _ in NESTED}
    assert {"Table.view_dependencies", "CreateFunction.input_params", "Function.input_params",
            "DataObjectUpdate.data_object", "Credential.aws_iam_role"} <= names
    assert {f"{c.__name__}.{p}" for c, p, _ in ONEOF_MEMBERS} >= {
        "Dependency.table", "PolicyInfo.row_filter", "TemporaryCredential.azure_aad"}


@pytest.mark.parametrize("cls, param, kind", NESTED,
                         ids=[f"{c.__name__}.{p}" for c, p, _ in NESTED])
def test_an_absent_nested_record_equals_its_default(cls, param, kind):
    absent, default = cls(), cls(**{param: kind()})
    assert getattr(absent, param) is None and getattr(default, param) is not None
    assert absent == default and default == absent and not (absent != default)
    assert default == cls(**{param: kind()})
    others = list(not_default(kind))
    assert others
    for other in others:
        present = cls(**{param: other})
        assert absent != present and present != absent and not (present == absent)
        assert default != present and present == cls(**{param: other})


@pytest.mark.parametrize("cls, param, kind", ONEOF_MEMBERS,
                         ids=[f"{c.__name__}.{p}" for c, p, _ in ONEOF_MEMBERS])
def test_an_unset_oneof_differs_from_a_default_member(cls, param, kind):
    assert cls() != cls(**{param: kind()})
    assert cls(**{param: kind()}) == cls(**{param: kind()})


def test_the_absent_default_rule_reaches_nested_levels():
    deps = uc.DependencyList(dependencies=[uc.Dependency()])
    assert uc.Table(view_dependencies=deps) != uc.Table()
    infos = uc.FunctionParameterInfos(parameters=[])
    assert uc.CreateFunction(input_params=infos) == uc.CreateFunction()
    share = uc.DataObjectUpdate(data_object=uc.DataObject(partitions=[]))
    assert share == uc.DataObjectUpdate()
    assert uc.DataObjectUpdate(data_object=uc.DataObject(enable_cdf=False)) != share
