#pragma once

// What the studio found in a track's audio and the figures of the processing
// applied to it: the two JSON documents stored with every processed-cache
// record (columns `findings` and `figures` of `processed_caches`).
//
// Written compact, keys in declaration order. The number keys are always
// written, as null when absent or not finite; `lanes` only when not empty and
// `live_gain` only when true. Readers take keys in any order, ignore unknown
// keys, refuse a key given twice, and read an absent number as none.

#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/studio_level_figures.h"

#include <optional>
#include <type_traits>
#include <vector>

namespace dravenil::core {

struct StudioFindings {
  // The hum fundamental found in the track; none when no hum was found.
  std::optional<double> hum_fundamental_hz;
  RoomNoise room_noise = RoomNoise::not_assessed;

  friend bool operator==(const StudioFindings&, const StudioFindings&) = default;
};

struct StudioFigures : StudioLevelFigures {
  // The figures of one speech lane of the track.
  using Lane = StudioLaneLevels;

  std::vector<Lane> lanes;
  // The processing's lane gains follow the live level set.
  bool live_gain = false;

  // Room noise counts as reduced when the pauses got at least 3 dB quieter;
  // a missing pause level never counts.
  bool room_noise_reduced() const;

  friend bool operator==(const StudioFigures&, const StudioFigures&) = default;
};

void to_json(json::Value& out, const StudioFindings& findings);
json::Result<StudioFindings> from_json(const json::Node& node, std::type_identity<StudioFindings>);
void to_json(json::Value& out, const StudioFigures::Lane& lane);
json::Result<StudioFigures::Lane> from_json(const json::Node& node, std::type_identity<StudioFigures::Lane>);
void to_json(json::Value& out, const StudioFigures& figures);
json::Result<StudioFigures> from_json(const json::Node& node, std::type_identity<StudioFigures>);

}  // namespace dravenil::core
