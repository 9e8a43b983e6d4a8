#include "dravenil-core/transcript/speakers/bindings.h"

#include "dravenil-core/edit_row.h"
#include "dravenil-core/history_rows.h"

#include <algorithm>

namespace dravenil::core::transcript::speakers {

Bindings Bindings::effective(std::span<const BindingRow> stored, const History& history) {
  Bindings bindings;
  for (const auto& row : stored) {
    bindings.runs_[row.run_id][row.slot.value()] = view::SlotBinding{true, row.participant_id};
  }
  for (const EditRow* row : surviving_overlays(history)) {
    const auto* rebind = row->payload.get_if<RebindPayload>();
    if (rebind == nullptr) continue;
    const auto run = bindings.runs_.find(rebind->run_id);
    if (run == bindings.runs_.end()) continue;
    view::SlotBinding& slot = run->second[rebind->slot.value()];
    // A rebind moves a detected voice; it never binds a slot detection left unbound.
    if (slot.bound) slot.participant = rebind->to;
  }
  return bindings;
}

Bindings::Slots Bindings::of_run(const SpeakerRunId& run) const {
  const auto found = runs_.find(run);
  return found == runs_.end() ? Slots{} : found->second;
}

std::vector<RunSlot> Bindings::bound_to(const ParticipantId& participant) const {
  std::vector<RunSlot> pairs;
  for (const auto& [run, slots] : runs_) {
    for (std::uint8_t i = 0; i < SpeakerSlot::count; ++i) {
      if (slots[i].bound && slots[i].participant == participant) pairs.emplace_back(run, *SpeakerSlot::make(i));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace dravenil::core::transcript::speakers
