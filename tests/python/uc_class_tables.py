"""Shared tables of the Unity Catalog record and enum classes, written from the
published class surface (not from the code): every record class with its
fields in constructor order and kind, every enum with its members."""
import quillbrook_sdk.quillbrook_client_py as umbrella

uc = umbrella.uc_client_py

# Kinds: s text, s? optional text, i / i? 64-bit integer, i?/32 32-bit
# optional integer, b / b? flag, e(T) / e?(T) enum, [s] texts, [T] records,
# m text map, r(T) optional record, o(X) oneof (members in ONEOFS); a trailing
# "secret" marks a field printed as [REDACTED].
RECORDS = {
    "Agent": (
        "name s, catalog_name s, schema_name s, full_name s, agent_id s, invocation_protocol "
        "e(InvocationProtocol), endpoint s, description s?, capabilities [s], input_schema s?, "
        "owner s?, comment s?, created_at i?, created_by s?, updated_at i?, updated_by s?, "
        "metastore_id s?"
    ),
    "AgentSkill": (
        "name s, catalog_name s, schema_name s, full_name s, storage_location s, agent_skill_id "
        "s, agent_skill_type e(AgentSkillType), description s?, license s?, allowed_tools [s], "
        "metadata m, owner s?, comment s?, created_at i?, created_by s?, updated_at i?, "
        "updated_by s?, metastore_id s?"
    ),
    "AwsIamRoleConfig": (
        "role_arn s, region s?, access_key_id s?, secret_access_key s? secret, session_token s? "
        "secret, external_id s?"
    ),
    "AwsTemporaryCredentials": "access_key_id s, access_point s, secret_access_key s, session_token s",
    "AzureAad": "aad_token s",
    "AzureManagedIdentity": "access_connector_id s, credential_id s?, managed_identity_id s?",
    "AzureServicePrincipal": "directory_id s, application_id s, credential o(AzureServicePrincipalCredential)",
    "AzureStorageKey": "account_name s, account_key s secret",
    "AzureUserDelegationSas": "sas_token s",
    "Catalog": (
        "name s, id s?, owner s?, comment s?, properties m, storage_root s?, provider_name s?, "
        "share_name s?, catalog_type e?(CatalogType), storage_location s?, created_at i?, "
        "created_by s?, updated_at i?, updated_by s?, browse_only b?"
    ),
    "Column": (
        "name s, type_text s, type_json s, position i?/32, type_name e(ColumnTypeName), "
        "type_precision i?/32, type_scale i?/32, type_interval_type s?, comment s?, nullable b?, "
        "partition_index i?/32, column_id s?"
    ),
    "Connection": (
        "name s, connection_id s?, connection_type e(ConnectionType), comment s?, owner s?, "
        "options m, properties m, read_only b, url s?, full_name s, created_at i?, created_by s?, "
        "updated_at i?, updated_by s?"
    ),
    "CreateFunction": (
        "name s, catalog_name s, schema_name s, data_type s, full_data_type s, input_params "
        "r(FunctionParameterInfos), parameter_style e(ParameterStyle), is_deterministic b, "
        "sql_data_access e(SqlDataAccess), is_null_call b, security_type e(SecurityType), "
        "routine_body e(RoutineBody), routine_definition s?, routine_body_language s?, comment "
        "s?, properties m"
    ),
    "Credential": (
        "name s, id s?, purpose e(Purpose), read_only b, comment s?, owner s?, created_at i?, "
        "created_by s?, updated_at i?, updated_by s?, used_for_managed_storage b, full_name s, "
        "azure_service_principal r(AzureServicePrincipal) secret, azure_managed_identity "
        "r(AzureManagedIdentity) secret, azure_storage_key r(AzureStorageKey) secret, "
        "aws_iam_role r(AwsIamRoleConfig) secret, databricks_gcp_service_account "
        "r(DatabricksGcpServiceAccount) secret"
    ),
    "DataObject": (
        "name s, data_object_type e(DataObjectType), added_at i?, added_by s?, comment s?, "
        "shared_as s?, partitions [s], enable_cdf b?, history_data_sharing_status "
        "e?(HistoryStatus), start_version i?"
    ),
    "DataObjectUpdate": "action e(Action), data_object r(DataObject)",
    "DatabricksGcpServiceAccount": "credential_id s?, email s?, private_key_id s?",
    "Dependency": "dependency o(DependencyDependency)",
    "DependencyList": "dependencies [Dependency]",
    "EntityTagAssignment": "entity_type s, entity_name s, tag_key s, tag_value s?",
    "ExternalLocation": (
        "name s, url s, credential_name s, read_only b, comment s?, owner s?, credential_id s, "
        "created_at i?, created_by s?, updated_at i?, updated_by s?, browse_only b?, "
        "external_location_id s?"
    ),
    "Function": (
        "name s, catalog_name s, schema_name s, full_name s, data_type s, full_data_type s, "
        "input_params r(FunctionParameterInfos), return_params s?, routine_body_language s?, "
        "routine_definition s?, routine_dependencies s?, parameter_style e(ParameterStyle), "
        "is_deterministic b, sql_data_access e(SqlDataAccess), is_null_call b, security_type "
        "e(SecurityType), specific_name s?, routine_body e(RoutineBody), comment s?, properties "
        "m, owner s?, function_id s?, created_at i?, created_by s?, updated_at i?, updated_by s?"
    ),
    "FunctionArg": "value o(FunctionArgValue)",
    "FunctionDependency": "function_full_name s",
    "FunctionParameterInfo": (
        "name s, type_text s, type_json s?, type_name e(ColumnTypeName), type_precision i?/32, "
        "type_scale i?/32, type_interval_type s?, position i?/32, parameter_mode "
        "e(ParameterMode), parameter_type e(FunctionParameterType), parameter_default s?, comment "
        "s?"
    ),
    "FunctionParameterInfos": "parameters [FunctionParameterInfo]",
    "FunctionRef": "function_name s, using [FunctionArg]",
    "GcpOauthToken": "oauth_token s",
    "GetPermissionsResponse": "privilege_assignments [PrivilegeAssignment], next_page_token s?",
    "GetTableExistsResponse": "table_exists b",
    "ListEntityTagAssignmentsResponse": "tag_assignments [EntityTagAssignment], next_page_token s?",
    "MatchColumn": "alias s, condition s",
    "ModelVersion": (
        "model_name s, catalog_name s, schema_name s, version i, source s, run_id s?, status "
        "e(ModelVersionStatus), storage_location s?, comment s?, id s?, created_at i?, created_by "
        "s?, updated_at i?, updated_by s?, metastore_id s?, browse_only b?"
    ),
    "PermissionsChange": "principal s, add [s], remove [s]",
    "PolicyInfo": (
        "name s, id s?, on_securable_type s, on_securable_fullname s, policy_type e(PolicyType), "
        "to_principals [s], except_principals [s], when_condition s?, match_columns "
        "[MatchColumn], comment s?, created_at i?, updated_at i?, function o(PolicyInfoFunction)"
    ),
    "PrivilegeAssignment": "principal s, privileges [s]",
    "Provider": (
        "id s?, name s, authentication_type e(ProviderAuthenticationType), owner s?, comment s?, "
        "recipient_profile_str s?, properties m, created_at i?, created_by s?, updated_at i?, "
        "updated_by s?"
    ),
    "R2TemporaryCredentials": "access_key_id s, secret_access_key s, session_token s",
    "Recipient": (
        "id s?, name s, authentication_type e(AuthenticationType), owner s?, comment s?, "
        "properties m, created_at i?, created_by s?, tokens [RecipientToken], updated_at i?, "
        "updated_by s?"
    ),
    "RecipientToken": (
        "id s, created_at i, created_by s, activation_url s, expiration_time i, updated_at i, "
        "updated_by s"
    ),
    "RegisteredModel": (
        "name s, catalog_name s, schema_name s, full_name s, storage_location s?, owner s?, "
        "comment s?, id s?, created_at i?, created_by s?, updated_at i?, updated_by s?, "
        "metastore_id s?, browse_only b?"
    ),
    "Schema": (
        "name s, catalog_name s, full_name s, comment s?, properties m, owner s?, created_at i?, "
        "created_by s?, updated_at i?, updated_by s?, schema_id s?, storage_root s?, "
        "storage_location s?"
    ),
    "Secret": (
        "name s, id s?, keys [s], version i, values m secret, comment s?, owner s?, created_at "
        "i?, created_by s?, updated_at i?, updated_by s?, metastore_id s?"
    ),
    "Share": (
        "id s?, name s, objects [DataObject], owner s?, comment s?, storage_location s?, "
        "storage_root s?, created_at i?, created_by s?, updated_at i?, updated_by s?"
    ),
    "StagingTable": (
        "id s, name s, schema_name s, catalog_name s, staging_location s, created_by s?, "
        "stage_committed b, created_at i?"
    ),
    "Table": (
        "name s, catalog_name s, schema_name s, table_type e(TableType), data_source_format "
        "e(DataSourceFormat), columns [Column], storage_location s?, view_definition s?, "
        "view_dependencies r(DependencyList), owner s?, comment s?, properties m, "
        "storage_credential_name s?, full_name s, created_at i?, created_by s?, updated_at i?, "
        "updated_by s?, deleted_at i?, table_id s?"
    ),
    "TableDependency": "table_full_name s",
    "TagPolicy": "tag_key s, description s?, values [Value], id s?, created_at i?, updated_at i?",
    "TemporaryCredential": "expiration_time i, url s, credentials o(TemporaryCredentialCredentials)",
    "UpdatePermissionsResponse": "privilege_assignments [PrivilegeAssignment]",
    "Value": "name s",
    "Volume": (
        "name s, catalog_name s, schema_name s, full_name s, storage_location s, volume_id s, "
        "volume_type e(VolumeType), owner s?, comment s?, created_at i?, created_by s?, "
        "updated_at i?, updated_by s?, browse_only b?, metastore_id s?"
    ),
}

# Oneof printed name -> its members: (parameter, kind, variant printed in repr).
ONEOFS = {
    "AzureServicePrincipalCredential": [("client_secret", "s secret", "ClientSecret"),
                                        ("federated_token_file", "s", "FederatedTokenFile")],
    "DependencyDependency": [("table", "r(TableDependency)", "Table"),
                             ("function", "r(FunctionDependency)", "Function")],
    "FunctionArgValue": [("alias", "s", "Alias"), ("constant", "s", "Constant")],
    "PolicyInfoFunction": [("row_filter", "r(FunctionRef)", "RowFilter"),
                           ("column_mask", "r(FunctionRef)", "ColumnMask")],
    "TemporaryCredentialCredentials": [
        ("azure_user_delegation_sas", "r(AzureUserDelegationSas)", "AzureUserDelegationSas"),
        ("azure_aad", "r(AzureAad)", "AzureAad"),
        ("aws_temp_credentials", "r(AwsTemporaryCredentials)", "AwsTempCredentials"),
        ("gcp_oauth_token", "r(GcpOauthToken)", "GcpOauthToken"),
        ("r2_temp_credentials", "r(R2TemporaryCredentials)", "R2TempCredentials")],
}

ENUMS = {
    "Action": "0 ACTION_UNSPECIFIED, 1 ADD, 2 REMOVE, 3 UPDATE",
    "AgentSkillType": "0 AGENT_SKILL_TYPE_UNSPECIFIED, 1 EXTERNAL, 2 MANAGED",
    "AuthenticationType": "0 AUTHENTICATION_TYPE_UNSPECIFIED, 1 TOKEN, 2 OAUTH_CLIENT_CREDENTIALS",
    "CatalogType": "0 CATALOG_TYPE_UNSPECIFIED, 1 MANAGED_CATALOG, 2 DELTASHARING_CATALOG, "
                   "3 SYSTEM_CATALOG",
    "ColumnTypeName": "0 COLUMN_TYPE_NAME_UNSPECIFIED, 1 BOOLEAN, 2 BYTE, 3 SHORT, 4 INT, 5 LONG, "
                      "6 FLOAT, 7 DOUBLE, 8 DATE, 9 TIMESTAMP, 10 STRING, 11 BINARY, 12 DECIMAL, "
                      "13 INTERVAL, 14 ARRAY, 15 STRUCT, 16 MAP, 17 CHAR, 18 NULL, "
                      "19 USER_DEFINED_TYPE, 20 TIMESTAMP_NTZ, 21 VARIANT, 22 TABLE_TYPE",
    "ConnectionType": "0 CONNECTION_TYPE_UNSPECIFIED, 1 BIGQUERY, 2 CONFLUENCE, 3 DATABRICKS, "
                      "4 DYNAMICS365, 5 GA4_RAW_DATA, 6 GITHUB, 7 GLUE, 8 HIVE_METASTORE, 9 HTTP, "
                      "10 HUBSPOT, 11 JDBC, 12 META_MARKETING, 13 MYSQL, 14 NETSUITE, 15 ORACLE, "
                      "16 OUTLOOK, 17 POSTGRESQL, 18 POWER_BI, 19 REDSHIFT, 20 SALESFORCE, "
                      "21 SALESFORCE_DATA_CLOUD, 22 SERVICENOW, 23 SMARTSHEET, 24 SNOWFLAKE, "
                      "25 SQLDW, 26 SQLSERVER, 27 TERADATA, 28 WORKDAY_RAAS, 29 ZENDESK",
    "DataObjectType": "0 DATA_OBJECT_TYPE_UNSPECIFIED, 1 TABLE, 2 SCHEMA, 10 VOLUME, 11 AGENT_SKILL",
    "DataSourceFormat": "0 DATA_SOURCE_FORMAT_UNSPECIFIED, 1 DELTA, 2 ICEBERG, 3 HUDI, 4 PARQUET, "
                        "5 CSV, 6 JSON, 7 ORC, 8 AVRO, 9 TEXT, 10 UNITY_CATALOG, 11 DELTASHARING",
    "FunctionParameterType": "0 FUNCTION_PARAMETER_TYPE_UNSPECIFIED, 1 COLUMN, 2 PARAM",
    "GenerateTemporaryModelVersionCredentialsRequestOperation":
        "0 UNSPECIFIED, 1 READ_MODEL_VERSION, 2 READ_WRITE_MODEL_VERSION",
    "GenerateTemporaryPathCredentialsRequestOperation":
        "0 UNSPECIFIED, 1 PATH_READ, 2 PATH_READ_WRITE, 3 PATH_CREATE_TABLE",
    "GenerateTemporaryTableCredentialsRequestOperation": "0 UNSPECIFIED, 1 READ, 2 READ_WRITE",
    "GenerateTemporaryVolumeCredentialsRequestOperation":
        "0 UNSPECIFIED, 1 READ_VOLUME, 2 WRITE_VOLUME",
    "HistoryStatus": "0 DISABLED, 1 ENABLED",
    "InvocationProtocol": "0 INVOCATION_PROTOCOL_UNSPECIFIED, 1 MCP, 2 A2A, 3 OPENAI, 4 ANTHROPIC, "
                          "5 REST",
    "ModelVersionStatus": "0 MODEL_VERSION_STATUS_UNSPECIFIED, 1 PENDING_REGISTRATION, "
                          "2 FAILED_REGISTRATION, 3 READY",
    "ParameterMode": "0 PARAMETER_MODE_UNSPECIFIED, 1 IN",
    "ParameterStyle": "0 PARAMETER_STYLE_UNSPECIFIED, 1 S",
    "PolicyType": "0 POLICY_TYPE_UNSPECIFIED, 1 POLICY_TYPE_ROW_FILTER, 2 POLICY_TYPE_COLUMN_MASK",
    "ProviderAuthenticationType": "0 PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED, 1 TOKEN, "
                                  "2 OAUTH_CLIENT_CREDENTIALS",
    "Purpose": "0 PURPOSE_UNSPECIFIED, 1 STORAGE, 2 SERVICE",
    "RoutineBody": "0 ROUTINE_BODY_UNSPECIFIED, 1 SQL, 2 EXTERNAL",
    "SecurityType": "0 SECURITY_TYPE_UNSPECIFIED, 1 DEFINER",
    "SqlDataAccess": "0 SQL_DATA_ACCESS_UNSPECIFIED, 1 CONTAINS_SQL, 2 READS_SQL_DATA, 3 NO_SQL",
    "TableType": "0 TABLE_TYPE_UNSPECIFIED, 1 MANAGED, 2 EXTERNAL, 3 VIEW, 4 MATERIALIZED_VIEW, "
                 "5 STREAMING_TABLE, 9 METRIC_VIEW",
    "VolumeType": "0 VOLUME_TYPE_UNSPECIFIED, 1 EXTERNAL, 2 MANAGED",
}


def members(enum):
    """[(number, name)] of an enum class name, in number order."""
    return [(int(n), name) for n, name in (m.split() for m in ENUMS[enum].split(", "))]


def fields(cls):
    """[(printed name, kind, secret)] of a record class name, in printed order."""
    out = []
    for part in RECORDS[cls].split(", "):
        name, kind, *flag = part.split()
        out.append((name, kind, flag == ["secret"]))
    return out


def arg(kind):
    """The class (or enum) name inside "e(T)", "[T]", "r(T)", "o(T)"."""
    return kind[kind.index("(") + 1:-1] if "(" in kind else kind[1:-1]


def parameters(cls):
    """[(parameter, kind, secret)] in constructor order: oneofs as their members,
    whose kind is prefixed "o:"."""
    out = []
    for name, kind, secret in fields(cls):
        if kind.startswith("o("):
            for param, member_kind, _ in ONEOFS[arg(kind)]:
                k, *flag = member_kind.split()
                out.append((param, "o:" + k, flag == ["secret"]))
        else:
            out.append((name, kind, secret))
    return out
