#include "dravenil-core/studio_level_figures.h"

#include <array>
#include <string_view>
#include <utility>

namespace dravenil::core {
namespace {

using Figure = std::optional<double> StudioLevelFigures::*;

constexpr std::array<std::pair<std::string_view, Figure>, 7> kFigures{{
    {"pause_before_dbfs", &StudioLevelFigures::pause_before_dbfs},
    {"pause_after_dbfs", &StudioLevelFigures::pause_after_dbfs},
    {"mean_rule_gain_db", &StudioLevelFigures::mean_rule_gain_db},
    {"balance_offset_db", &StudioLevelFigures::balance_offset_db},
    {"lift_db", &StudioLevelFigures::lift_db},
    {"ride_min_db", &StudioLevelFigures::ride_min_db},
    {"ride_max_db", &StudioLevelFigures::ride_max_db},
}};

std::optional<double> read_number(json::ObjectReader& r, std::string_view key) {
  return r.get<std::optional<double>>(key).value_or(std::nullopt);
}

}  // namespace

void write_fields(json::ObjectWriter& w, const StudioLevelFigures& figures) {
  for (const auto& [key, member] : kFigures) w.field(key, figures.*member);
}

void write_fields(json::ObjectWriter& w, const StudioLaneLevels& lane) {
  w.field("participant", lane.participant);
  w.field("lift_db", lane.lift_db);
  w.field("ride_min_db", lane.ride_min_db);
  w.field("ride_max_db", lane.ride_max_db);
}

StudioLevelFigures read_level_figures(json::ObjectReader& r) {
  StudioLevelFigures figures;
  for (const auto& [key, member] : kFigures) figures.*member = read_number(r, key);
  return figures;
}

StudioLaneLevels read_lane_levels(json::ObjectReader& r) {
  StudioLaneLevels lane;
  lane.participant = r.get<std::optional<ParticipantId>>("participant").value_or(std::nullopt);
  lane.lift_db = read_number(r, "lift_db");
  lane.ride_min_db = read_number(r, "ride_min_db");
  lane.ride_max_db = read_number(r, "ride_max_db");
  return lane;
}

}  // namespace dravenil::core
