#pragma once

// Who speaks one word of the transcript view: a manual assignment, the
// track's own participant, or a suggestion from the track's speaker
// detection.

#include <array>
#include <optional>
#include <span>

#include "dravenil-core/ids.h"
#include "dravenil-core/speaker_attribution.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "dravenil-core/transcript/view/draft.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::view {

struct AttributionContext {
  Frames start;
  Frames end;
  std::span<const ParticipantId> retired;  // never given a word by assignment
  SpeakerOverride speaker_override;        // from assign-speaker edits
  std::optional<ParticipantId> track_participant;
  bool excluded = false;  // kept out of speaker detection (inserted words)
};

// How one slot of a detection run is bound to the project's participants.
struct SlotBinding {
  bool bound = false;                        // no binding at all when false
  std::optional<ParticipantId> participant;  // bound to nobody when empty

  friend bool operator==(const SlotBinding&, const SlotBinding&) = default;
};

// A track's current speaker detection.
struct SpeakerDetection {
  std::array<SlotBinding, SpeakerSlot::count> bindings{};
  speakers::SpeakerActivity activity;
  SpeakerRunId run_id;

  friend bool operator==(const SpeakerDetection&, const SpeakerDetection&) = default;
};

// An assignment to nobody, or to a retired participant, gives the word back
// to its track's participant (manual_track); an assignment to anyone else is
// manual; an unassigned word of a bound track is the track's. A word of an
// unbound track is suggested from `detection` when the track has one and the
// word is not excluded: to the participant of the one slot that speaks it
// alone, or of every slot speaking in it when all are bound to the same
// participant; else it is ambiguous, unassigned (its slot bound to nobody or
// to a retired participant) or without evidence.
SpeakerAttribution attribute(const AttributionContext& context, const SpeakerDetection* detection = nullptr);

}  // namespace dravenil::core::transcript::view
