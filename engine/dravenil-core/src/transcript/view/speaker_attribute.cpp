#include "dravenil-core/transcript/view/speaker_attribute.h"

#include <algorithm>

namespace dravenil::core::transcript::view {
namespace {

bool is_retired(const AttributionContext& context, const ParticipantId& participant) {
  return std::ranges::find(context.retired, participant) != context.retired.end();
}

// The slot's participant when it is bound to one who is not retired.
std::optional<ParticipantId> live_participant(const AttributionContext& context, const SlotBinding& binding) {
  if (!binding.bound || !binding.participant || is_retired(context, *binding.participant)) return std::nullopt;
  return binding.participant;
}

SpeakerAttribution detected(const AttributionContext& context, const SpeakerDetection& detection,
                            const speakers::Attachment& attachment) {
  SpeakerAttribution out;
  out.run_id = detection.run_id;
  out.reason = attachment.reason;
  const std::vector<SpeakerSlot> slots = attachment.candidates.slots();
  for (SpeakerSlot slot : slots) {
    auto participant = live_participant(context, detection.bindings[slot.value()]);
    if (participant && std::ranges::find(out.candidates, *participant) == out.candidates.end())
      out.candidates.push_back(*participant);
  }

  if (attachment.slot) {
    const SlotBinding& binding = detection.bindings[attachment.slot->value()];
    if (auto participant = live_participant(context, binding)) {
      out.state = AttributionState::suggested;
      out.participant = participant;
    } else {
      out.state = binding.bound ? AttributionState::unassigned : AttributionState::ambiguous;
    }
    return out;
  }
  if (attachment.no_evidence()) {
    out.state = AttributionState::no_evidence;
    return out;
  }
  out.state = AttributionState::ambiguous;
  if (slots.size() > 1) {
    // Several voices at once, all of them one person's: still that person.
    const auto lowest = live_participant(context, detection.bindings[slots.front().value()]);
    const bool same =
        lowest && std::ranges::all_of(slots, [&](SpeakerSlot slot) {
          return detection.bindings[slot.value()].bound && detection.bindings[slot.value()].participant == lowest;
        });
    if (same) {
      out.state = AttributionState::suggested;
      out.participant = lowest;
    }
  }
  return out;
}

}  // namespace

SpeakerAttribution attribute(const AttributionContext& context, const SpeakerDetection* detection) {
  SpeakerAttribution out;
  const SpeakerOverride& manual = context.speaker_override;
  if (manual.assigned) {
    if (manual.participant && !is_retired(context, *manual.participant)) {
      out.state = AttributionState::manual;
      out.participant = manual.participant;
    } else {
      out.state = AttributionState::manual_track;
      out.participant = context.track_participant;
    }
    return out;
  }
  if (context.track_participant) {
    out.state = AttributionState::track;
    out.participant = context.track_participant;
    return out;
  }
  if (!detection || context.excluded) return out;
  const auto attachment = detection->activity.attach(static_cast<speakers::Hundredths>(context.start.value) * 100,
                                                     static_cast<speakers::Hundredths>(context.end.value) * 100);
  if (!attachment) return out;
  return detected(context, *detection, *attachment);
}

}  // namespace dravenil::core::transcript::view
