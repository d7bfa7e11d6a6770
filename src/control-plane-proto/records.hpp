// Every control-plane record and enum, for callers that need them all.
#pragma once

#include "control-plane-proto/attempt.hpp"
#include "control-plane-proto/call.hpp"
#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "control-plane-proto/execution.hpp"
#include "control-plane-proto/execution_value.hpp"
#include "control-plane-proto/function_call.hpp"
#include "control-plane-proto/inference_endpoint.hpp"
#include "control-plane-proto/pages.hpp"
#include "control-plane-proto/principal.hpp"
#include "control-plane-proto/run.hpp"
#include "control-plane-proto/workspace.hpp"
