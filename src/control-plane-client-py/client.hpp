// QuillbrookClient: the Python class around one ControlPlaneClient handle.
// Construction ensures the workspace before the object exists; every method
// runs one control-plane operation in the blocking call frame: bind and copy
// the arguments in, detach, run on the module runtime, re-attach, convert
// the result out. Only shared borrows of the object are ever taken, so any
// number of threads may use one client at once.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "control-plane-client/client.hpp"
#include "platform/python/class_traits.hpp"
#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

template <>
struct PyClass<cpc::ControlPlaneClient> : ClassDefaults {
  static constexpr std::string_view name = "QuillbrookClient";
  static constexpr std::string_view doc =
      "QuillbrookClient(base_url, token=None, workspace=...)\n--\n\n";
  static constexpr bool compare = false;
  static constexpr bool properties = false;
  static constexpr std::array<std::string_view, 3> params{"base_url", "token", "workspace"};
  static constexpr std::size_t required = 1;
  static PyResult<cpc::ControlPlaneClient> construct(std::span<Ref> bound);
  static PyMethodDef* methods();
  static PyGetSetDef* getset();
};

}  // namespace qb::py
