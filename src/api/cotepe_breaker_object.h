#pragma once
// The process-wide COTEPE file breaker, built at load in process_objects.cpp.

#include "taxfiles/cotepe_breaker.h"

namespace api {
taxfiles::CotepeBreaker& CotepeBreakerObject();
}  // namespace api
