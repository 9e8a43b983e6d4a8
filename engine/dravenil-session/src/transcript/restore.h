#pragma once

// Restoring a cut brings back the words of its whole run: every active cut
// made by the same transcript run is removed in one batch. What the command
// stores under its request id is the batch it recorded.
//
// JSON of Restored (compact, keys in this order): {"batch_id":UUID,"edit_ids":[n...]};
// read from either key order or from an array of the two values.

#include <span>
#include <type_traits>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/transcript/membership/cut_source.h"

namespace dravenil::session::transcript::restore {

struct Restored {
  // The batch the restore recorded: its request id.
  core::RequestId batch_id;
  // The batch's edits, in order.
  std::vector<core::EditId> edit_ids;
  friend bool operator==(const Restored&, const Restored&) = default;
};

void to_json(core::json::Value& out, const Restored& value);
core::json::Result<Restored> from_json(const core::json::Node& node, std::type_identity<Restored>);

// The run a cut belongs to: its cut source's run id, or the cut itself when it
// has no cut source.
core::CutId run_of(std::span<const core::transcript::membership::CutSource> sources, const core::CutId& cut);

// One remove edit for every active cut of `cut`'s run, in the history's
// active-cut order (the cut itself among them). CutNotActive when the history
// has rows naming the cut but it is not active; UnknownCut for a cut it never saw.
core::Result<std::vector<core::NewEdit>> run_removes(const core::History& history,
                                                     std::span<const core::transcript::membership::CutSource> sources,
                                                     const core::CutId& cut);

}  // namespace dravenil::session::transcript::restore
