// The control-plane record and enum classes: each one a description for the
// binding engine (platform/python). Their constructors, properties,
// equality and repr() all come from the records' field tables; repr() is the
// records' debug text, with the secret fields redacted there.
#pragma once

#include <Python.h>

#include <string>

#include "control-plane-proto/records.hpp"
#include "platform/python/class_traits.hpp"
#include "platform/python/enum_class.hpp"
#include "platform/python/wellknown_classes.hpp"
#include "platform/record/debug_text.hpp"

namespace qb::py {

template <class R>
struct ControlPlaneClass : ClassDefaults {
  static std::string repr(const R& record) { return rec::debug_text(record); }
};

#define QB_CP_CLASS(R) \
  template <>          \
  struct PyClass<cp::R> : ControlPlaneClass<cp::R> {}
QB_CP_CLASS(AcceleratorSpec);
QB_CP_CLASS(Attempt);
QB_CP_CLASS(AwsCredentials);
QB_CP_CLASS(Call);
QB_CP_CLASS(ComputeSpec);
QB_CP_CLASS(Execution);
QB_CP_CLASS(ExecutionArguments);
QB_CP_CLASS(ExecutionValue);
QB_CP_CLASS(FunctionCall);
QB_CP_CLASS(FunctionSource);
QB_CP_CLASS(FunctionSpec);
QB_CP_CLASS(GcsCredentials);
QB_CP_CLASS(HardwareSpec);
QB_CP_CLASS(ImageSpec);
QB_CP_CLASS(InMemory);
QB_CP_CLASS(InferenceEndpoint);
QB_CP_CLASS(InferenceEndpointSpec);
QB_CP_CLASS(LocalFilepath);
QB_CP_CLASS(Principal);
QB_CP_CLASS(RetryStrategy);
QB_CP_CLASS(Run);
QB_CP_CLASS(SecretKeyRef);
QB_CP_CLASS(SerializedExecutionValue);
QB_CP_CLASS(UvPipInstall);
QB_CP_CLASS(Workspace);
QB_CP_CLASS(WorkspaceSources);
#undef QB_CP_CLASS

template <>
struct PyEnum<cp::RunState> : EnumDefaults {};
template <>
struct PyEnum<cp::CallState> : EnumDefaults {};
template <>
struct PyEnum<cp::AttemptState> : EnumDefaults {};
template <>
struct PyEnum<cp::WorkspaceState> : EnumDefaults {};
template <>
struct PyEnum<cp::ExecutionProvider> : EnumDefaults {};
template <>
struct PyEnum<cp::InferenceEndpointStatus> : EnumDefaults {};

// Adds the classes to the module in the module's published order.
int add_control_plane_classes(PyObject* module);

}  // namespace qb::py
