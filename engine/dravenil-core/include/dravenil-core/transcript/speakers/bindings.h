#pragma once

// Which participant each slot of each stored speaker run stands for, as the
// stored bindings say once the edit history's rebind edits are applied.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"
#include "dravenil-core/units.h"

#include <array>
#include <span>
#include <unordered_map>
#include <vector>

namespace dravenil::core {
class History;
}  // namespace dravenil::core

namespace dravenil::core::transcript::speakers {

class Bindings {
 public:
  using Slots = std::array<view::SlotBinding, SpeakerSlot::count>;

  // The stored rows in order (a later row of the same run and slot replaces
  // an earlier one), then every surviving rebind edit of the history in row
  // order, applied only to slots that already have a binding.
  static Bindings effective(std::span<const BindingRow> stored, const History& history);

  // The run's eight slots; all without a binding for a run never bound.
  Slots of_run(const SpeakerRunId& run) const;

  // Every (run, slot) bound to `participant`, by run id and then slot.
  std::vector<RunSlot> bound_to(const ParticipantId& participant) const;

  friend bool operator==(const Bindings&, const Bindings&) = default;

 private:
  std::unordered_map<SpeakerRunId, Slots> runs_;
};

}  // namespace dravenil::core::transcript::speakers
