#pragma once

// The level figures that processing measures for a track and for each of its
// speech lanes. The processed-cache record stores them and the session
// snapshot shows them, under the same keys; these are their one definition
// and their one writer and reader.

#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

#include <optional>

namespace dravenil::core {

// An absent figure was not measured (or, once written, was not a finite
// number); it is written as null.
struct StudioLevelFigures {
  std::optional<double> pause_before_dbfs;
  std::optional<double> pause_after_dbfs;
  std::optional<double> mean_rule_gain_db;
  std::optional<double> balance_offset_db;
  std::optional<double> lift_db;
  std::optional<double> ride_min_db;
  std::optional<double> ride_max_db;

  friend bool operator==(const StudioLevelFigures&, const StudioLevelFigures&) = default;
};

// The figures of one speech lane.
struct StudioLaneLevels {
  // Whose speech lane.
  std::optional<ParticipantId> participant;
  std::optional<double> lift_db;
  std::optional<double> ride_min_db;
  std::optional<double> ride_max_db;

  friend bool operator==(const StudioLaneLevels&, const StudioLaneLevels&) = default;
};

// Each writes its keys, in declaration order, into an object being written.
void write_fields(json::ObjectWriter& w, const StudioLevelFigures& figures);
void write_fields(json::ObjectWriter& w, const StudioLaneLevels& lane);

// Each reads its keys, any of them absent, from an object being read; the
// reader keeps the first failure.
StudioLevelFigures read_level_figures(json::ObjectReader& r);
StudioLaneLevels read_lane_levels(json::ObjectReader& r);

}  // namespace dravenil::core
