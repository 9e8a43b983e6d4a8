#pragma once

// The tracks, participants and speaker slots that many tests name, made
// from small numbers so a failure reads plainly.

#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"
#include "dravenil-testing/ids.h"

#include <cstdint>

namespace dravenil::core::testing {

inline const TrackId track_a = dravenil::test::id_ending<TrackId>(1);
inline const TrackId track_b = dravenil::test::id_ending<TrackId>(2);

inline const ParticipantId ann = dravenil::test::id_ending<ParticipantId>(0xa);
inline const ParticipantId bob = dravenil::test::id_ending<ParticipantId>(0xb);

inline SpeakerSlot slot(std::uint8_t n) { return *SpeakerSlot::make(n); }

}  // namespace dravenil::core::testing
