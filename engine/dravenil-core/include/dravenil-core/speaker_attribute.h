#pragma once

// Who speaks one word of the transcript view, from manual assignments and
// the track's own participant.

#include <optional>
#include <span>

#include "dravenil-core/draft.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/speaker_attribution.h"
#include "dravenil-core/units.h"

namespace dravenil::core {

struct AttributionContext {
    Frames start;
    Frames end;
    std::span<const ParticipantId> retired;  // never given a word by assignment
    SpeakerOverride speaker_override;        // from assign-speaker edits
    std::optional<ParticipantId> track_participant;
    bool excluded = false;  // kept out of speaker detection (inserted words)
};

// An assignment to nobody, or to a retired participant, gives the word back
// to its track's participant (manual_track); an assignment to anyone else is
// manual; an unassigned word of a bound track is the track's. Words of an
// unbound track stay not_analyzed until speaker detection decides them.
SpeakerAttribution attribute(const AttributionContext& context);

}  // namespace dravenil::core
