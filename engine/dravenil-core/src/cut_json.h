#pragma once

// The stored form of a Cut inside edit documents: {"start":n,"end":n,"fade":n}.
// Reading refuses an odd fade with the units error; start and end are not
// compared here.

#include "dravenil-core/cut.h"
#include "dravenil-core/json.h"

#include <type_traits>

namespace dravenil::core {

void to_json(json::Value& out, const Cut& cut);
json::Result<Cut> from_json(const json::Node& node, std::type_identity<Cut>);

}  // namespace dravenil::core
