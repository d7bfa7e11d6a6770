// Registration of the Unity Catalog record and enum classes on the module.
#include "uc-client-py/classes/classes.hpp"

#include "platform/python/register.hpp"

namespace qb::ucpy {

// Hands every class to py::add_classes as one template argument list and turns its status into a
// bool, with 0 as the only success. The list order is the order of addition and must stay in byte
// order of the names. A shorter name sorts before its own extensions, so FunctionParameterInfo
// precedes FunctionParameterInfos. 'n' (0x6E) before 't' (0x74) puts the GenerateTemporary… enums
// before GetPermissionsResponse. A new record or enum needs a slot here as well as its PyClass or
// PyEnum specialisation in classes.hpp.
bool add_record_and_enum_classes(PyObject* module) {
  // Byte order of the names: upper case before lower case, so DataSourceFormat
  // precedes DatabricksGcpServiceAccount.
  return py::add_classes<
             uc::Action, uc::Agent, uc::AgentSkill, uc::AgentSkillType, uc::AuthenticationType,
             uc::AwsIamRoleConfig, uc::AwsTemporaryCredentials, uc::AzureAad,
             uc::AzureManagedIdentity, uc::AzureServicePrincipal, uc::AzureStorageKey,
             uc::AzureUserDelegationSas, uc::Catalog, uc::CatalogType, uc::Column,
             uc::ColumnTypeName, uc::Connection, uc::ConnectionType, uc::CreateFunction,
             uc::Credential, uc::DataObject, uc::DataObjectType, uc::DataObjectUpdate,
             uc::DataSourceFormat, uc::DatabricksGcpServiceAccount, uc::Dependency,
             uc::DependencyList, uc::EntityTagAssignment, uc::ExternalLocation, uc::Function,
             uc::FunctionArg, uc::FunctionDependency, uc::FunctionParameterInfo,
             uc::FunctionParameterInfos, uc::FunctionParameterType, uc::FunctionRef,
             uc::GcpOauthToken, uc::GenerateTemporaryModelVersionCredentialsRequestOperation,
             uc::GenerateTemporaryPathCredentialsRequestOperation,
             uc::GenerateTemporaryTableCredentialsRequestOperation,
             uc::GenerateTemporaryVolumeCredentialsRequestOperation, uc::GetPermissionsResponse,
             uc::GetTableExistsResponse, uc::HistoryStatus, uc::InvocationProtocol,
             uc::ListEntityTagAssignmentsResponse, uc::MatchColumn, uc::ModelVersion,
             uc::ModelVersionStatus, uc::ParameterMode, uc::ParameterStyle, uc::PermissionsChange,
             uc::PolicyInfo, uc::PolicyType, uc::PrivilegeAssignment, uc::Provider,
             uc::ProviderAuthenticationType, uc::Purpose, uc::R2TemporaryCredentials, uc::Recipient,
             uc::RecipientToken, uc::RegisteredModel, uc::RoutineBody, uc::Schema, uc::Secret,
             uc::SecurityType, uc::Share, uc::SqlDataAccess, uc::StagingTable, uc::Table,
             uc::TableDependency, uc::TableType, uc::TagPolicy, uc::TemporaryCredential,
             uc::UpdatePermissionsResponse, uc::Value, uc::Volume, uc::VolumeType>(module) == 0;
}

}  // namespace qb::ucpy
