#include "control-plane-client-py/classes.hpp"

#include "platform/python/register.hpp"

namespace qb::py {

int add_control_plane_classes(PyObject* module) {
  // The module's published order (not alphabetical: JsonValue first,
  // Timestamp last). The client class joins this list where it belongs,
  // between LocalFilepath and Principal.
  return add_classes<
      rec::Value, cp::AcceleratorSpec, cp::Attempt, cp::AttemptState, cp::AwsCredentials, cp::Call,
      cp::CallState, cp::ComputeSpec, cp::Execution, cp::ExecutionArguments, cp::ExecutionProvider,
      cp::ExecutionValue, cp::FunctionCall, cp::FunctionSource, cp::FunctionSpec,
      cp::GcsCredentials, cp::HardwareSpec, cp::ImageSpec, cp::InMemory, cp::InferenceEndpoint,
      cp::InferenceEndpointSpec, cp::InferenceEndpointStatus, cp::LocalFilepath, cp::Principal,
      cp::RetryStrategy, cp::Run, cp::RunState, cp::SecretKeyRef, cp::SerializedExecutionValue,
      cp::UvPipInstall, cp::Workspace, cp::WorkspaceSources, cp::WorkspaceState, rec::Timestamp>(
      module);
}

}  // namespace qb::py
