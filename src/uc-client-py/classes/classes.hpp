// The Unity Catalog record and enum classes: each one a description for the
// binding engine (platform/python). Constructors, properties, equality and
// repr() come from the records' field tables; repr() is the record's debug
// text, secret fields redacted there. The module's naming and texts
// ("builtins." type names, the conversion refusals, the setter note) are the
// engine's default style.
//
// The client classes convert records with the engine's own entry points
// (qb::py::into_py, qb::py::extract, qb::py::downcast, qb::py::enum_member,
// qb::py::extract_enum), which find these descriptions through this header.
#pragma once

#include <Python.h>

#include <array>
#include <span>
#include <string>

#include "platform/python/class_traits.hpp"
#include "platform/python/enum_class.hpp"
#include "platform/python/record_class.hpp"
#include "platform/record/debug_text.hpp"
#include "uc-client/requests.hpp"
#include "uc-proto/records.hpp"

namespace qb::py {

template <class R>
struct UnityCatalogClass : ClassDefaults {
  static std::string repr(const R& record) { return rec::debug_text(record); }
};

#define QB_UC_CLASS(R) \
  template <>          \
  struct PyClass<uc::R> : UnityCatalogClass<uc::R> {}
QB_UC_CLASS(Agent);
QB_UC_CLASS(AgentSkill);
QB_UC_CLASS(AwsIamRoleConfig);
QB_UC_CLASS(AwsTemporaryCredentials);
QB_UC_CLASS(AzureAad);
QB_UC_CLASS(AzureManagedIdentity);
QB_UC_CLASS(AzureStorageKey);
QB_UC_CLASS(AzureUserDelegationSas);
QB_UC_CLASS(Catalog);
QB_UC_CLASS(Column);
QB_UC_CLASS(Connection);
QB_UC_CLASS(CreateFunction);
QB_UC_CLASS(Credential);
QB_UC_CLASS(DataObject);
QB_UC_CLASS(DataObjectUpdate);
QB_UC_CLASS(DatabricksGcpServiceAccount);
QB_UC_CLASS(Dependency);
QB_UC_CLASS(DependencyList);
QB_UC_CLASS(EntityTagAssignment);
QB_UC_CLASS(ExternalLocation);
QB_UC_CLASS(Function);
QB_UC_CLASS(FunctionDependency);
QB_UC_CLASS(FunctionParameterInfo);
QB_UC_CLASS(FunctionParameterInfos);
QB_UC_CLASS(FunctionRef);
QB_UC_CLASS(GcpOauthToken);
QB_UC_CLASS(GetPermissionsResponse);
QB_UC_CLASS(GetTableExistsResponse);
QB_UC_CLASS(ListEntityTagAssignmentsResponse);
QB_UC_CLASS(MatchColumn);
QB_UC_CLASS(ModelVersion);
QB_UC_CLASS(PermissionsChange);
QB_UC_CLASS(PrivilegeAssignment);
QB_UC_CLASS(Provider);
QB_UC_CLASS(R2TemporaryCredentials);
QB_UC_CLASS(Recipient);
QB_UC_CLASS(RecipientToken);
QB_UC_CLASS(RegisteredModel);
QB_UC_CLASS(Schema);
QB_UC_CLASS(Secret);
QB_UC_CLASS(Share);
QB_UC_CLASS(StagingTable);
QB_UC_CLASS(Table);
QB_UC_CLASS(TableDependency);
QB_UC_CLASS(TagPolicy);
QB_UC_CLASS(UpdatePermissionsResponse);
QB_UC_CLASS(Value);
QB_UC_CLASS(Volume);
#undef QB_UC_CLASS

// The four classes whose oneof members carry docstrings.
namespace ucpy_docs {
inline constexpr std::array<PropertyDoc, 2> kAzureServicePrincipal{{
    {"client_secret", "The client secret generated for the above app ID in AAD."},
    {"federated_token_file",
     "Location of the file containing a federated token, specifically useful\n"
     "    for workload identity federation."},
}};
inline constexpr std::array<PropertyDoc, 2> kFunctionArg{{
    {"alias", "References a column via its `MatchColumn.alias`."},
    {"constant", "A literal constant value, passed as-is to the function."},
}};
inline constexpr std::array<PropertyDoc, 2> kPolicyInfo{{
    {"row_filter",
     "The row-filter function to invoke. Set only when policy_type is POLICY_TYPE_ROW_FILTER."},
    {"column_mask",
     "The column-mask function to invoke. Set only when policy_type is POLICY_TYPE_COLUMN_MASK."},
}};
inline constexpr std::array<PropertyDoc, 5> kTemporaryCredential{{
    {"azure_user_delegation_sas", "Credentials for Azure Blob Storage."},
    {"azure_aad", "Credentials for Azure Active Directory."},
    {"aws_temp_credentials", "Credentials for AWS S3."},
    {"gcp_oauth_token", "Credentials for Google Cloud Storage."},
    {"r2_temp_credentials", "Credentials for R2."},
}};
}  // namespace ucpy_docs

#define QB_UC_DOCUMENTED_CLASS(R)                                                  \
  template <>                                                                      \
  struct PyClass<uc::R> : UnityCatalogClass<uc::R> {                               \
    static constexpr std::span<const PropertyDoc> property_docs = ucpy_docs::k##R; \
  }
QB_UC_DOCUMENTED_CLASS(AzureServicePrincipal);
QB_UC_DOCUMENTED_CLASS(FunctionArg);
QB_UC_DOCUMENTED_CLASS(PolicyInfo);
QB_UC_DOCUMENTED_CLASS(TemporaryCredential);
#undef QB_UC_DOCUMENTED_CLASS

#define QB_UC_ENUM(E) \
  template <>         \
  struct PyEnum<uc::E> : EnumDefaults {}
QB_UC_ENUM(Action);
QB_UC_ENUM(AgentSkillType);
QB_UC_ENUM(AuthenticationType);
QB_UC_ENUM(CatalogType);
QB_UC_ENUM(ColumnTypeName);
QB_UC_ENUM(ConnectionType);
QB_UC_ENUM(DataObjectType);
QB_UC_ENUM(DataSourceFormat);
QB_UC_ENUM(FunctionParameterType);
QB_UC_ENUM(GenerateTemporaryModelVersionCredentialsRequestOperation);
QB_UC_ENUM(GenerateTemporaryPathCredentialsRequestOperation);
QB_UC_ENUM(GenerateTemporaryTableCredentialsRequestOperation);
QB_UC_ENUM(GenerateTemporaryVolumeCredentialsRequestOperation);
QB_UC_ENUM(HistoryStatus);
QB_UC_ENUM(InvocationProtocol);
QB_UC_ENUM(ModelVersionStatus);
QB_UC_ENUM(ParameterMode);
QB_UC_ENUM(ParameterStyle);
QB_UC_ENUM(PolicyType);
QB_UC_ENUM(ProviderAuthenticationType);
QB_UC_ENUM(Purpose);
QB_UC_ENUM(RoutineBody);
QB_UC_ENUM(SecurityType);
QB_UC_ENUM(SqlDataAccess);
QB_UC_ENUM(TableType);
QB_UC_ENUM(VolumeType);
#undef QB_UC_ENUM

}  // namespace qb::py

namespace qb::ucpy {

// Adds the 52 record and 26 enum classes to `module` in byte order of their
// names (each name also goes into `__all__`). False with the exception set
// at the first failure; the classes added before it stay on the module.
bool add_record_and_enum_classes(PyObject* module);

}  // namespace qb::ucpy
