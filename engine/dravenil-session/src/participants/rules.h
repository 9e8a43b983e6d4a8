#pragma once

// The checks a participant command makes before it commits, and the result it
// stores under its request id.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/speakers/participant_row.h"
#include "speakers/state.h"

namespace dravenil::session::participants {

// A participant's name without white space at either end; InvalidRange when
// nothing is left.
core::Result<std::string> checked_name(std::string_view text);

// The participant's row, when it exists (else UnknownParticipant) and is not
// retired (else ParticipantRetired).
core::Result<core::transcript::speakers::ParticipantRow> live(
    std::span<const core::transcript::speakers::ParticipantRow> participants, const core::ParticipantId& id);

// The writes of a rename or recolour: that one row, no track changes.
speakers::state::StateWrites only(core::transcript::speakers::ParticipantRow row);

using Op = core::Op;

// The stored result of a participant command: what it did, and the new
// participant's id for a create.
struct Done {
  Op op = Op::create;
  std::optional<core::ParticipantId> participant;

  friend bool operator==(const Done&, const Done&) = default;
};

// {"op":"create","participant":"<uuid>"}, "participant" null but for a create.
void to_json(core::json::Value& out, const Done& done);
core::json::Result<Done> from_json(const core::json::Node& node, std::type_identity<Done>);

}  // namespace dravenil::session::participants
