#pragma once

// The detail of a stored JSON column that does not decode, as every row reader
// words it: where the JSON reader stopped and the class of its failure.

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "dravenil-core/json.h"

namespace dravenil::session::db {

// "{column} of {row} does not decode ({category} at line {l} column {c})".
inline std::string does_not_decode(std::string_view column, std::string_view row, const core::json::Error& error) {
  return fmt::format("{} of {} does not decode ({} at line {} column {})", column, row,
                     core::json::category_name(error.category), error.line, error.column);
}

}  // namespace dravenil::session::db
