#pragma once

// How the slots of stored speaker runs are bound to participants.

#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <optional>
#include <utility>

namespace dravenil::core::transcript::speakers {

// One row of `speaker_bindings`: a slot of a run bound to a participant, or
// explicitly to nobody.
struct BindingRow {
  SpeakerRunId run_id;
  SpeakerSlot slot;
  std::optional<ParticipantId> participant_id;

  friend bool operator==(const BindingRow&, const BindingRow&) = default;
};

// A (run, slot) pair: one detected voice of one run.
using RunSlot = std::pair<SpeakerRunId, SpeakerSlot>;

}  // namespace dravenil::core::transcript::speakers
