#include "dravenil-core/studio_findings.h"

#include <utility>

namespace dravenil::core {

bool StudioFigures::room_noise_reduced() const {
  if (!pause_before_dbfs || !pause_after_dbfs) return false;
  return *pause_before_dbfs - *pause_after_dbfs >= 3.0;
}

void to_json(json::Value& out, const StudioFindings& findings) {
  json::ObjectWriter w(out);
  w.field("hum_fundamental_hz", findings.hum_fundamental_hz);
  w.field("room_noise", findings.room_noise);
}

json::Result<StudioFindings> from_json(const json::Node& node, std::type_identity<StudioFindings>) {
  json::ObjectReader r(node, "struct Findings");
  auto hum = r.get<std::optional<double>>("hum_fundamental_hz");
  auto noise = r.get<RoomNoise>("room_noise");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return StudioFindings{*hum, *noise};
}

void to_json(json::Value& out, const StudioFigures::Lane& lane) {
  json::ObjectWriter w(out);
  w.field("participant", lane.participant);
  w.field("lift_db", lane.lift_db);
  w.field("ride_min_db", lane.ride_min_db);
  w.field("ride_max_db", lane.ride_max_db);
}

json::Result<StudioFigures::Lane> from_json(const json::Node& node, std::type_identity<StudioFigures::Lane>) {
  json::ObjectReader r(node, "struct LaneFigures");
  auto participant = r.get<std::optional<ParticipantId>>("participant");
  auto lift = r.get<std::optional<double>>("lift_db");
  auto ride_min = r.get<std::optional<double>>("ride_min_db");
  auto ride_max = r.get<std::optional<double>>("ride_max_db");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return StudioFigures::Lane{*participant, *lift, *ride_min, *ride_max};
}

void to_json(json::Value& out, const StudioFigures& figures) {
  json::ObjectWriter w(out);
  w.field("pause_before_dbfs", figures.pause_before_dbfs);
  w.field("pause_after_dbfs", figures.pause_after_dbfs);
  w.field("mean_rule_gain_db", figures.mean_rule_gain_db);
  w.field("balance_offset_db", figures.balance_offset_db);
  w.field("lift_db", figures.lift_db);
  w.field("ride_min_db", figures.ride_min_db);
  w.field("ride_max_db", figures.ride_max_db);
  if (!figures.lanes.empty()) w.field("lanes", figures.lanes);
  if (figures.live_gain) w.field("live_gain", true);
}

json::Result<StudioFigures> from_json(const json::Node& node, std::type_identity<StudioFigures>) {
  json::ObjectReader r(node, "struct Figures");
  StudioFigures figures;
  auto before = r.get<std::optional<double>>("pause_before_dbfs");
  auto after = r.get<std::optional<double>>("pause_after_dbfs");
  auto rule = r.get<std::optional<double>>("mean_rule_gain_db");
  auto balance = r.get<std::optional<double>>("balance_offset_db");
  auto lift = r.get<std::optional<double>>("lift_db");
  auto ride_min = r.get<std::optional<double>>("ride_min_db");
  auto ride_max = r.get<std::optional<double>>("ride_max_db");
  auto lanes = r.get<std::optional<std::vector<StudioFigures::Lane>>>("lanes");
  auto live = r.get<std::optional<bool>>("live_gain");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  figures.pause_before_dbfs = *before;
  figures.pause_after_dbfs = *after;
  figures.mean_rule_gain_db = *rule;
  figures.balance_offset_db = *balance;
  figures.lift_db = *lift;
  figures.ride_min_db = *ride_min;
  figures.ride_max_db = *ride_max;
  figures.lanes = lanes->value_or(std::vector<StudioFigures::Lane>{});
  figures.live_gain = live->value_or(false);
  return figures;
}

}  // namespace dravenil::core
