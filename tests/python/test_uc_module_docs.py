"""Every docstring of uc_client_py's classes, methods and function, in one
table: the text after the signature (None where there is none) and the text
signature CPython derives from it."""
import re

import pytest

import quillbrook_sdk.quillbrook_client_py as umbrella

uc = umbrella.uc_client_py

# Each client class's methods, in method-table order, with their signatures.
METHODS = {
    "TemporaryCredentialClient": """
        temporary_table_credential($self, table, operation)
        temporary_volume_credential($self, volume, operation)
        temporary_path_credential($self, path, operation, dry_run=None)
        temporary_model_version_credential($self, full_name, version, operation)
    """,
    "UnityCatalogClient": """
        list_agent_skills($self, catalog_name, schema_name, max_results=None,
            include_browse=None)
        create_agent_skill($self, catalog_name, schema_name, name, agent_skill_type,
            storage_location=None, description=None, license=None, allowed_tools=None,
            metadata=None, comment=None)
        list_agents($self, catalog_name, schema_name, max_results=None, include_browse=None)
        create_agent($self, catalog_name, schema_name, name, invocation_protocol, endpoint,
            description=None, capabilities=None, input_schema=None, comment=None)
        list_catalogs($self, max_results=None)
        create_catalog($self, name, comment=None, properties=None, storage_root=None,
            provider_name=None, share_name=None)
        list_connections($self, max_results=None)
        create_connection($self, name, connection_type, options, comment=None, properties=None,
            read_only=None)
        list_credentials($self, purpose=None, max_results=None)
        create_credential($self, name, purpose, comment=None, read_only=None,
            skip_validation=None, azure_service_principal=None, azure_managed_identity=None,
            azure_storage_key=None, aws_iam_role=None, databricks_gcp_service_account=None)
        list_entity_tag_assignments($self, entity_type, entity_name, max_results=None,
            page_token=None)
        create_entity_tag_assignment($self, tag_assignment)
        get_entity_tag_assignment($self, entity_type, entity_name, tag_key)
        update_entity_tag_assignment($self, entity_type, entity_name, tag_key, tag_assignment,
            update_mask=None)
        delete_entity_tag_assignment($self, entity_type, entity_name, tag_key)
        list_external_locations($self, max_results=None, include_browse=None)
        create_external_location($self, name, url, credential_name, read_only=None,
            comment=None, skip_validation=None)
        list_functions($self, catalog_name, schema_name, max_results=None, include_browse=None)
        create_function($self, function_info)
        list_model_versions($self, full_name, max_results=None, include_browse=None)
        create_model_version($self, model_name, catalog_name, schema_name, source, run_id=None,
            comment=None)
        get_model_version($self, full_name, version, include_browse=None)
        update_model_version($self, full_name, version, comment=None)
        delete_model_version($self, full_name, version)
        finalize_model_version($self, full_name, version)
        list_providers($self, max_results=None)
        create_provider($self, name, authentication_type, owner=None, comment=None,
            recipient_profile_str=None, properties=None)
        list_recipients($self, max_results=None)
        create_recipient($self, name, authentication_type, owner, comment=None, properties=None,
            expiration_time=None)
        list_registered_models($self, catalog_name=None, schema_name=None, max_results=None,
            include_browse=None)
        create_registered_model($self, name, catalog_name, schema_name, comment=None)
        list_schemas($self, catalog_name, max_results=None, include_browse=None)
        create_schema($self, name, catalog_name, comment=None, properties=None,
            storage_root=None)
        list_secrets($self, max_results=None)
        create_secret($self, name, values, comment=None)
        list_shares($self, max_results=None)
        create_share($self, name, comment=None)
        create_staging_table($self, name, catalog_name, schema_name)
        list_tables($self, catalog_name, schema_name, max_results=None,
            include_delta_metadata=None, omit_columns=None, omit_properties=None,
            omit_username=None, include_browse=None, include_manifest_capabilities=None)
        create_table($self, name, schema_name, catalog_name, table_type, data_source_format,
            columns=None, storage_location=None, comment=None, properties=None,
            view_definition=None, view_dependencies=None)
        list_tag_policies($self, max_results=None)
        create_tag_policy($self, tag_policy)
        generate_temporary_table_credentials($self, table_id, operation)
        generate_temporary_path_credentials($self, url, operation, dry_run=None)
        generate_temporary_volume_credentials($self, volume_id, operation)
        generate_temporary_model_version_credentials($self, catalog_name, schema_name,
            model_name, version, operation)
        list_volumes($self, catalog_name, schema_name, max_results=None, include_browse=None)
        create_volume($self, catalog_name, schema_name, name, volume_type,
            storage_location=None, comment=None)
        agent_skill($self, catalog_name, schema_name, agent_skill_name)
        agent($self, catalog_name, schema_name, agent_name)
        catalog($self, catalog_name)
        connection($self, connection_name)
        credential($self, credential_name)
        external_location($self, external_location_name)
        function($self, catalog_name, schema_name, function_name)
        policy($self, policy_name, on_securable_type=None, on_securable_fullname=None)
        provider($self, provider_name)
        recipient($self, recipient_name)
        registered_model($self, catalog_name, schema_name, registered_model_name)
        schema($self, catalog_name, schema_name)
        secret($self, secret_name)
        share($self, share_name)
        staging_table($self, staging_table_name)
        table($self, catalog_name, schema_name, table_name)
        tag_policy($self, tag_policy_name)
        volume($self, catalog_name, schema_name, volume_name)
    """,
    "CatalogClient": """
        get($self, include_browse=None)
        update($self, owner=None, comment=None, properties=None, new_name=None)
        delete($self, force=None)
        schema($self, schema_name)
        create_schema($self, name, comment=None, properties=None, storage_root=None)
        list_schemas($self, max_results=None, include_browse=None)
    """,
    "SchemaClient": """
        get($self)
        update($self, comment=None, properties=None, new_name=None)
        delete($self, force=None)
        agent($self, agent_name)
        create_agent($self, name, invocation_protocol, endpoint, description=None,
            capabilities=None, input_schema=None, comment=None)
        list_agents($self, max_results=None, include_browse=None)
        agent_skill($self, agent_skill_name)
        create_agent_skill($self, name, agent_skill_type, storage_location=None,
            description=None, license=None, allowed_tools=None, metadata=None, comment=None)
        list_agent_skills($self, max_results=None, include_browse=None)
        function($self, function_name)
        create_function($self, function_info)
        list_functions($self, max_results=None, include_browse=None)
        registered_model($self, registered_model_name)
        create_registered_model($self, name, comment=None)
        list_registered_models($self, max_results=None, include_browse=None)
        table($self, table_name)
        create_table($self, name, table_type, data_source_format, columns=None,
            storage_location=None, comment=None, properties=None, view_definition=None,
            view_dependencies=None)
        list_tables($self, max_results=None, include_delta_metadata=None, omit_columns=None,
            omit_properties=None, omit_username=None, include_browse=None,
            include_manifest_capabilities=None)
        volume($self, volume_name)
        create_volume($self, name, volume_type, storage_location=None, comment=None)
        list_volumes($self, max_results=None, include_browse=None)
    """,
    "TableClient": """
        get($self, include_delta_metadata=None, include_browse=None,
            include_manifest_capabilities=None)
        get_table_exists($self)
        delete($self)
    """,
    "VolumeClient": """
        get($self, include_browse=None)
        update($self, new_name=None, comment=None, owner=None)
        delete($self)
    """,
    "FunctionClient": """
        get($self)
        update($self, owner=None)
        delete($self, force=None)
    """,
    "RegisteredModelClient": """
        get($self, include_browse=None)
        update($self, new_name=None, comment=None, owner=None)
        delete($self, force=None)
    """,
    "AgentClient": """
        get($self, include_browse=None)
        update($self, new_name=None, invocation_protocol=None, endpoint=None, description=None,
            capabilities=None, input_schema=None, comment=None, owner=None)
        delete($self)
    """,
    "AgentSkillClient": """
        get($self, include_browse=None)
        update($self, new_name=None, description=None, allowed_tools=None, comment=None,
            owner=None)
        delete($self)
    """,
    "ConnectionClient": """
        get($self)
        update($self, new_name=None, options=None, owner=None, comment=None, properties=None,
            read_only=None, option_keys_to_remove=None)
        delete($self)
    """,
    "CredentialClient": """
        get($self)
        update($self, new_name=None, comment=None, read_only=None, owner=None,
            skip_validation=None, force=None, azure_service_principal=None,
            azure_managed_identity=None, azure_storage_key=None, aws_iam_role=None,
            databricks_gcp_service_account=None)
        delete($self)
    """,
    "ExternalLocationClient": """
        get($self)
        update($self, url=None, credential_name=None, read_only=None, owner=None, comment=None,
            new_name=None, force=None, skip_validation=None)
        delete($self, force=None)
    """,
    "ShareClient": """
        get($self, include_shared_data=None)
        update($self, updates=None, new_name=None, owner=None, comment=None)
        delete($self)
        get_permissions($self, max_results=None, page_token=None)
        update_permissions($self, changes=None, omit_permissions_list=None)
    """,
    "RecipientClient": """
        get($self)
        update($self, new_name=None, owner=None, comment=None, properties=None,
            expiration_time=None)
        delete($self)
    """,
    "ProviderClient": """
        get($self)
        update($self, new_name=None, owner=None, comment=None, recipient_profile_str=None,
            properties=None)
        delete($self)
    """,
    "PolicyClient": """
        create_policy($self, policy_info)
        get($self)
        update($self, policy_info, update_mask=None)
        delete($self)
    """,
    "TagPolicyClient": """
        get($self)
        update($self, tag_policy, update_mask=None)
        delete($self)
    """,
    "SecretClient": """
        get($self)
        update_secret($self, values, comment=None)
        delete($self)
    """,
    "StagingTableClient": "",
}

# Methods whose docstring has text after the signature.
METHOD_DOCS = {
    ("TemporaryCredentialClient", "temporary_table_credential"):
        "Vend a temporary credential for a Unity Catalog table.",
    ("TemporaryCredentialClient", "temporary_volume_credential"):
        "Vend a temporary credential for a Unity Catalog volume.\n\n"
        "`volume` is the three-level `catalog.schema.volume` name. Server\n"
        "support requires the metastore's `external_access_enabled` flag and\n"
        "the caller's `EXTERNAL_USE_SCHEMA` privilege.",
    ("TemporaryCredentialClient", "temporary_model_version_credential"):
        "Vend a temporary credential for a Unity Catalog model version.\n\n"
        "`full_name` is the three-level `catalog.schema.model` name of the parent\n"
        "registered model; `version` is its integer version number. Server support\n"
        "requires the metastore's `external_access_enabled` flag and the caller's\n"
        "`EXTERNAL_USE_SCHEMA` privilege.",
}
# The policy methods tell how a policy is addressed: checked for what they name.
POLICY_DOCS = [("UnityCatalogClient", "policy"), ("PolicyClient", "create_policy"),
               ("PolicyClient", "get"), ("PolicyClient", "update"), ("PolicyClient", "delete")]

PARSE_UC_URL_DOC = "\n".join([
    "Parse a Unity Catalog URL into a `(kind, payload)` tuple.",
    "",
    "`kind` is one of:",
    "",
    "* ``\"volume\"`` \u2014 payload has `catalog`, `schema`, `volume`, `path` keys",
    "  (`path` is the empty string when the URL addresses the volume root).",
    "* ``\"table\"``  \u2014 payload has `catalog`, `schema`, `table` keys.",
    "* ``\"path\"``   \u2014 payload has a single `url` key carrying the raw cloud",
    "  URL string.",
    "",
    "Raises a `UnityCatalogError` subclass (currently `GenericError`) on",
    "invalid input.",
])

EXCEPTION_DOCS = {
    "UnityCatalogError":
        "The base Python-facing exception from which all other errors subclass.",
    "GenericError": "A Python-facing exception wrapping [uc_proto::Error::Generic].",
    "RequestLimitError":
        "Raised when the request rate limit is exceeded (REQUEST_LIMIT_EXCEEDED).",
    "InternalServerError":
        "Raised when the server encounters an internal error (INTERNAL_ERROR).",
    "ServiceUnavailableError":
        "Raised when the service is temporarily unavailable (TEMPORARILY_UNAVAILABLE).",
    "NotFoundError": "Raised when a requested resource does not exist (RESOURCE_NOT_FOUND).",
    "AlreadyExistsError": "Raised when a resource already exists (RESOURCE_ALREADY_EXISTS).",
    "PermissionDeniedError": "Raised when the caller lacks permission (PERMISSION_DENIED).",
    "UnauthenticatedError": "Raised when the request is not authenticated (UNAUTHENTICATED).",
    "InvalidParameterError":
        "Raised when a request parameter is invalid (INVALID_PARAMETER_VALUE).",
}

TEMPORARY_CLIENT_DOC = re.compile(
    r"Client for vending short-lived credentials for tables, volumes, and\n"
    r"raw external paths governed by Unity Catalog\.\n\n"
    r"(?=.*`base_url`)(?=.*`token`)(?=.*`uc_client\.obstore`)(?=.*`obstore`)", re.S)


def signatures(text):
    return re.findall(r"(\w+)(\(\$self[^)]*\))", " ".join(text.split()))


def rows():
    # (what, object, expected __doc__ or a check, expected __text_signature__)
    yield "module", uc, "Standalone extension module and embeddable low-level UC surface.", None
    yield "parse_uc_url", uc.parse_uc_url, PARSE_UC_URL_DOC, "(url, /)"
    yield ("UnityCatalogClient", uc.UnityCatalogClient, "UnityCatalogClient(base_url, token=None)",
           "(base_url, token=None)")
    yield ("TemporaryCredentialClient", uc.TemporaryCredentialClient, TEMPORARY_CLIENT_DOC.match,
           "(base_url, token=None)")
    for name, doc in EXCEPTION_DOCS.items():
        yield name, getattr(uc, name), doc, None
    for class_name, table in METHODS.items():
        cls = getattr(uc, class_name)
        if class_name.endswith("Client") and class_name not in (
                "UnityCatalogClient", "TemporaryCredentialClient"):
            yield class_name, cls, None, None
        for method, signature in signatures(table):
            key = (class_name, method)
            doc = METHOD_DOCS.get(key)
            if key in POLICY_DOCS:
                doc = lambda d: all(w in d for w in (  # noqa: E731
                    "on_securable_type", "on_securable_fullname", "GenericError"))
            yield f"{class_name}.{method}", getattr(cls, method, None), doc, signature


ROWS = list(rows())


@pytest.mark.parametrize("what, obj, doc, signature", ROWS, ids=[r[0] for r in ROWS])
def test_docstrings(what, obj, doc, signature):
    assert obj is not None, f"{what} is missing"
    if callable(doc):
        assert obj.__doc__ and doc(obj.__doc__), obj.__doc__
    else:
        assert obj.__doc__ == doc
    assert getattr(obj, "__text_signature__", None) == signature


def test_the_tables_cover_every_method():
    for class_name, table in METHODS.items():
        cls = getattr(uc, class_name)
        methods = [k for k, v in vars(cls).items()
                   if type(v).__name__ == "method_descriptor" and not k.startswith("__")]
        assert methods == [m for m, _ in signatures(table)], class_name
    assert sum(len(signatures(t)) for t in METHODS.values()) == 145
