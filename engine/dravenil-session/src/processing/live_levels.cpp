#include "processing/live_levels.h"

#include <algorithm>
#include <cmath>

namespace dravenil::session::processing::live {

namespace {

double lift_of(const core::StudioFigures& figures, const std::optional<core::ParticipantId>& participant) {
  if (figures.lanes.empty()) return figures.lift_db.value_or(0.0);
  const auto match = std::ranges::find_if(
      figures.lanes, [&](const core::StudioFigures::Lane& lane) { return lane.participant == participant; });
  return match == figures.lanes.end() ? 0.0 : match->lift_db.value_or(0.0);
}

float gain_of(double lift_db) { return static_cast<float>(std::pow(10.0, lift_db / 20.0)); }

}  // namespace

std::optional<LaneLevels> levels(const core::StudioRecord& record, std::span<const core::TrackLanes> partition,
                                 const core::TrackId& track) {
  if (!record.figures.live_gain) return std::nullopt;
  LaneLevels made;
  const auto entry = std::ranges::find_if(partition, [&](const core::TrackLanes& t) { return t.track == track; });
  if (entry != partition.end()) made.lanes = entry->lanes;
  if (made.lanes.size() >= 2) {
    made.gains.reserve(made.lanes.size());
    for (const auto& lane : made.lanes) made.gains.push_back(gain_of(lift_of(record.figures, lane.id.participant)));
  } else {
    const std::optional<core::ParticipantId> participant =
        made.lanes.empty() ? std::nullopt : made.lanes.front().id.participant;
    made.gains.push_back(gain_of(lift_of(record.figures, participant)));
  }
  return made;
}

}  // namespace dravenil::session::processing::live
