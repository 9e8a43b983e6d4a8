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
  write_fields(w, lane);
}

json::Result<StudioFigures::Lane> from_json(const json::Node& node, std::type_identity<StudioFigures::Lane>) {
  json::ObjectReader r(node, "struct LaneFigures");
  StudioFigures::Lane lane = read_lane_levels(r);
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return lane;
}

void to_json(json::Value& out, const StudioFigures& figures) {
  json::ObjectWriter w(out);
  write_fields(w, static_cast<const StudioLevelFigures&>(figures));
  if (!figures.lanes.empty()) w.field("lanes", figures.lanes);
  if (figures.live_gain) w.field("live_gain", true);
}

json::Result<StudioFigures> from_json(const json::Node& node, std::type_identity<StudioFigures>) {
  json::ObjectReader r(node, "struct Figures");
  StudioFigures figures;
  static_cast<StudioLevelFigures&>(figures) = read_level_figures(r);
  auto lanes = r.get<std::optional<std::vector<StudioFigures::Lane>>>("lanes");
  auto live = r.get<std::optional<bool>>("live_gain");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  figures.lanes = lanes->value_or(std::vector<StudioFigures::Lane>{});
  figures.live_gain = live->value_or(false);
  return figures;
}

}  // namespace dravenil::core
