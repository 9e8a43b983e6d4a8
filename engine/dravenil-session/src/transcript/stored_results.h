#pragma once

// The small results that commands store under their request ids.
//   Applied:   {}                 (settings)
//   Dismissed: {"edit_id":n}      (dismissing an orphaned edit)

#include <type_traits>

#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

namespace dravenil::session::transcript {

struct Applied {
  friend bool operator==(const Applied&, const Applied&) = default;
};

struct Dismissed {
  core::EditId edit_id;
  friend bool operator==(const Dismissed&, const Dismissed&) = default;
};

void to_json(core::json::Value& out, const Applied& value);
core::json::Result<Applied> from_json(const core::json::Node& node, std::type_identity<Applied>);
void to_json(core::json::Value& out, const Dismissed& value);
core::json::Result<Dismissed> from_json(const core::json::Node& node, std::type_identity<Dismissed>);

}  // namespace dravenil::session::transcript
