#pragma once

// The lane gains a processed track is played and drawn with when its effective
// result was made with live gain: the lifts of the level set are not written
// into the processed cache but applied per lane, live.

#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/studio_record.h"

namespace dravenil::session::processing::live {

// What a renderer applies to the lanes of one track: a copy of its lanes and
// one linear gain per lane (one gain for a track with fewer than two lanes).
struct LaneLevels {
  std::vector<core::Lane> lanes;
  std::vector<float> gains;

  friend bool operator==(const LaneLevels&, const LaneLevels&) = default;
};

// None unless `record` was made with live gain. Each gain is 10^(lift / 20) of
// the lift of its lane's participant: the record's own lift when it has no
// lane figures, else the lift of the first lane figure of that participant (a
// lane without participant matching the first figure without one), 0 dB when
// none matches or the lift is absent.
std::optional<LaneLevels> levels(const core::StudioRecord& record, std::span<const core::TrackLanes> partition,
                                 const core::TrackId& track);

}  // namespace dravenil::session::processing::live
