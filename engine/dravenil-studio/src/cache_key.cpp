#include "dravenil-studio/cache_key.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include <nlohmann/json.hpp>

#include "dravenil-core/enum_names.h"
#include "dravenil-core/json.h"

namespace dravenil::studio {

namespace {

using Json = core::json::Value;

// Identity texts: changing one changes every digest it enters.
constexpr std::string_view cache_version = "studio-cache-v1";
constexpr std::string_view subtraction_method = "B3k-8d1d719d/subtraction-1";
constexpr std::string_view ride_method = "042e28b/balance-ride-1";
constexpr std::string_view lanes_mark = "lanes";
constexpr std::string_view live_mark = "lanes-live-1";
constexpr std::string_view balance_version = "studio-balance-v1";

constexpr std::string_view missing_identity = "missing rate or engine identity";

Json hex(const core::ContentHash& hash) { return hash.to_string(); }

template <class Id>
Json optional_id(const std::optional<Id>& id) {
  return id ? Json(id->to_string()) : Json(nullptr);
}

Json settings_element(const core::StudioSettings& settings, bool levels_on) {
  Json out = Json::object();
  out["cleanup_on"] = settings.cleanup_on;
  out["cleanup_amount"] = std::string(core::to_name(settings.cleanup_amount));
  out["levels_on"] = levels_on;
  return out;
}

Json source_element(const SourceIdentity& source) {
  Json out = Json::object();
  out["content_hash"] = hex(source.content_hash);
  out["frames"] = source.frames;
  out["session_rate"] = source.session_rate;
  return out;
}

core::ContentHash digest(const Json& value) {
  const std::string text = core::json::dump(value);
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool has_rate_and_identity(const KeyInputs& inputs) {
  return inputs.source.session_rate != 0 && !inputs.engine_identity.empty();
}

std::string_view stage_text(core::StudioStage stage) { return core::to_name(stage); }

// Elements 1 to 6 of every key: version, stage, settings, source and the two methods.
Json key_head(const KeyInputs& inputs, bool levels_on) {
  Json out = Json::array();
  out.push_back(cache_version);
  out.push_back(stage_text(inputs.stage));
  out.push_back(settings_element(inputs.settings, levels_on));
  out.push_back(source_element(inputs.source));
  out.push_back(subtraction_method);
  out.push_back(ride_method);
  return out;
}

// Absent before present, then by value.
template <class T, class Compare>
std::strong_ordering compare_optional(const std::optional<T>& a, const std::optional<T>& b, Compare compare) {
  if (a.has_value() != b.has_value()) return a ? std::strong_ordering::greater : std::strong_ordering::less;
  if (!a) return std::strong_ordering::equal;
  return compare(*a, *b);
}

std::strong_ordering compare_lane(const BalanceLane& a, const BalanceLane& b) {
  if (auto c = compare_optional(a.participant, b.participant, std::compare_three_way{}); c != 0) return c;
  return a.spans.bytes() <=> b.spans.bytes();
}

std::strong_ordering compare_voice(const BalanceInput& a, const BalanceInput& b) {
  if (auto c = a.track.uuid().bytes() <=> b.track.uuid().bytes(); c != 0) return c;
  return compare_optional(a.lane, b.lane, compare_lane);
}

}  // namespace

std::expected<core::ContentHash, std::string> KeyInputs::key() const {
  const bool processed = stage == core::StudioStage::processed;
  if (processed && settings.levels_on != balance.has_value())
    return std::unexpected(std::string("levels requires its BalanceId"));
  if (!has_rate_and_identity(*this)) return std::unexpected(std::string(missing_identity));

  // A cleaned cache does not depend on levels, the balance or the lanes.
  const bool levels = processed && settings.levels_on;
  Json array = key_head(*this, processed ? settings.levels_on : false);
  array.push_back(levels ? hex(*balance) : Json(nullptr));
  array.push_back(engine_identity);
  if (levels && partition) {
    Json wrapped = Json::array();
    wrapped.push_back(std::move(array));
    wrapped.push_back(lanes_mark);
    wrapped.push_back(hex(*partition));
    return digest(wrapped);
  }
  return digest(array);
}

std::expected<core::ContentHash, std::string> KeyInputs::live_key(std::span<const LaneKey> lanes) const {
  if (stage != core::StudioStage::processed || !settings.levels_on)
    return std::unexpected(std::string("the live form is a levels key"));
  if (!has_rate_and_identity(*this)) return std::unexpected(std::string(missing_identity));

  Json head = key_head(*this, true);
  head.push_back(engine_identity);
  Json list = Json::array();
  for (const LaneKey& lane : lanes) {
    Json entry = Json::object();
    entry["participant"] = optional_id(lane.participant);
    entry["spans"] = lane.spans ? hex(*lane.spans) : Json(nullptr);
    entry["threshold"] = lane.threshold ? Json(*lane.threshold) : Json(nullptr);
    list.push_back(std::move(entry));
  }
  Json wrapped = Json::array();
  wrapped.push_back(std::move(head));
  wrapped.push_back(live_mark);
  wrapped.push_back(std::move(list));
  return digest(wrapped);
}

std::expected<core::ContentHash, std::string> BalanceId::of(std::span<const BalanceInput> inputs) {
  std::vector<BalanceInput> sorted(inputs.begin(), inputs.end());
  std::ranges::stable_sort(sorted,
                           [](const BalanceInput& a, const BalanceInput& b) { return compare_voice(a, b) < 0; });
  const auto invalid = [] { return std::unexpected(std::string("invalid balance inputs")); };
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (compare_voice(sorted[i - 1], sorted[i]) == 0) return invalid();
  for (const BalanceInput& input : sorted)
    if (input.integrated_lufs && !std::isfinite(*input.integrated_lufs)) return invalid();

  Json voices = Json::array();
  for (const BalanceInput& input : sorted) {
    Json entry = Json::object();
    entry["track"] = input.track.to_string();
    entry["source"] = hex(input.source);
    entry["integrated_lufs"] = input.integrated_lufs ? Json(*input.integrated_lufs) : Json(nullptr);
    if (input.lane) {
      Json lane = Json::object();
      lane["participant"] = optional_id(input.lane->participant);
      lane["spans"] = hex(input.lane->spans);
      entry["lane"] = std::move(lane);
    }
    voices.push_back(std::move(entry));
  }
  Json text = Json::array();
  text.push_back(balance_version);
  text.push_back(std::move(voices));
  return digest(text);
}

bool valid_engine_identity(std::string_view identity) {
  const auto blank = [](std::string_view text) {
    return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
  };
  const auto slash = identity.find('/');
  if (slash == std::string_view::npos) return false;
  return !blank(identity.substr(0, slash)) && !blank(identity.substr(slash + 1));
}

}  // namespace dravenil::studio
