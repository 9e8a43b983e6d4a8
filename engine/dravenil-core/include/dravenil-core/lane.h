#pragma once

// Lanes: the parts of a track's timeline that belong to one speaker. A track
// shared by several people carries one lane per participant heard on it (and
// one for speech whose speaker is unclear); playback, the studio and export
// level, mute and solo each lane by itself.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

namespace dravenil::core {

// A lane of one track: the participant it belongs to, or none for the
// whole-track lane (a track with one unattributed voice, or the unclear
// speaker of a shared track). Ordered by track, then participant, the
// whole-track lane of a track first.
struct LaneId {
  std::optional<ParticipantId> participant;
  TrackId track;

  // The lane that stands for the whole of `track`.
  static LaneId whole_track(const TrackId& track) { return LaneId{std::nullopt, track}; }

  friend bool operator==(const LaneId&, const LaneId&) = default;
  friend std::strong_ordering operator<=>(const LaneId& a, const LaneId& b) {
    if (auto c = a.track <=> b.track; c != 0) return c;
    if (a.participant.has_value() != b.participant.has_value())
      return a.participant.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (!a.participant) return std::strong_ordering::equal;
    return *a.participant <=> *b.participant;
  }
};

// One stretch [start, end) of a lane's timeline with the crossfades centred
// on its ends (0 at the track's first and last span).
struct LaneSpan {
  Frames start;
  Frames end;
  Frames fade_in;
  Frames fade_out;

  // The lane's weight at `frame`: 1 inside, 0 outside, with linear ramps
  // centred on each end (sampled at frame centres). Where the two ramps meet
  // the fade-in wins; an end too close to 0 for its half ramp has none.
  float gain(Frames frame) const;

  friend bool operator==(const LaneSpan&, const LaneSpan&) = default;
};

struct Lane {
  LaneId id;
  std::vector<LaneSpan> spans;  // in time order

  friend bool operator==(const Lane&, const Lane&) = default;
};

struct TrackLanes {
  TrackId track;
  std::vector<Lane> lanes;  // numbered from 0 in this order

  friend bool operator==(const TrackLanes&, const TrackLanes&) = default;
};

}  // namespace dravenil::core

template <>
struct std::hash<dravenil::core::LaneId> {
  std::size_t operator()(const dravenil::core::LaneId& id) const noexcept {
    std::size_t h = std::hash<dravenil::core::TrackId>{}(id.track);
    if (id.participant) h ^= std::hash<dravenil::core::ParticipantId>{}(*id.participant) * 0x9e3779b97f4a7c15ull;
    return h;
  }
};
