#include "processing/live_plan.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "dravenil-studio/lane_digest.h"
#include "processing/input.h"

namespace dravenil::session::processing::live {

namespace {

std::optional<core::ContentHash> digest_of(const Voice& voice) {
  if (!voice.spans) return std::nullopt;
  return studio::lanes::spans_digest(*voice.spans);
}

// The ride gate threshold: 25 dB under the voice's level, but never below
// the floor that its balance offset leaves (-50 dB less the offset).
std::optional<double> threshold_of(const Planned& planned, std::size_t voice) {
  if (!planned.voices[voice].balanced || voice >= planned.levels.size() || !planned.levels[voice]) return std::nullopt;
  const double offset = voice < planned.offsets.size() ? planned.offsets[voice] : 0.0;
  // fmax takes the other value when one of them is not a number.
  return std::fmax(*planned.levels[voice] - 25.0, -50.0 - offset);
}

void add_ranges(const RenderedLanes::value_type& lane, core::Frames track_length, std::vector<core::FrameSpan>& out) {
  if (!lane.second) {
    out.push_back({core::Frames{0}, track_length});
    return;
  }
  for (const core::LaneSpan& span : *lane.second)
    out.push_back(
        {span.start.saturating_sub(span.fade_in), std::min(span.end.saturating_add(span.fade_out), track_length)});
}

}  // namespace

std::vector<Voice> voices(std::span<const core::TrackLanes> partition, const core::TrackId& track) {
  const auto entry = std::ranges::find_if(partition, [&](const core::TrackLanes& t) { return t.track == track; });
  const std::span<const core::Lane> lanes =
      entry == partition.end() ? std::span<const core::Lane>{} : std::span<const core::Lane>(entry->lanes);
  if (lanes.size() < 2) {
    std::optional<core::ParticipantId> participant;
    if (!lanes.empty()) participant = lanes.front().id.participant;
    return {Voice{std::nullopt, participant, true}};
  }
  std::vector<Voice> out;
  out.reserve(lanes.size());
  for (const core::Lane& lane : lanes)
    out.push_back(Voice{lane.spans, lane.id.participant, lane.id.participant.has_value() && !lane.spans.empty()});
  return out;
}

studio::balance::Balance plan(std::vector<Planned>& plans) {
  std::vector<std::optional<double>> levels;
  for (const Planned& planned : plans)
    for (std::size_t v = 0; v < planned.voices.size(); ++v)
      if (planned.voices[v].balanced) levels.push_back(v < planned.levels.size() ? planned.levels[v] : std::nullopt);
  studio::balance::Balance balance = studio::balance::plan(levels);
  std::size_t next = 0;
  for (Planned& planned : plans) {
    planned.offsets.assign(planned.voices.size(), 0.0);
    for (std::size_t v = 0; v < planned.voices.size(); ++v) {
      if (planned.voices[v].balanced && next < balance.gains_db.size()) planned.offsets[v] = balance.gains_db[next++];
    }
  }
  return balance;
}

std::vector<std::pair<std::size_t, studio::LaneKey>> lane_keys(const Planned& planned) {
  std::vector<std::pair<std::size_t, studio::LaneKey>> keys;
  keys.reserve(planned.voices.size());
  for (std::size_t v = 0; v < planned.voices.size(); ++v) {
    const Voice& voice = planned.voices[v];
    keys.emplace_back(v, studio::LaneKey{voice.participant, digest_of(voice), threshold_of(planned, v)});
  }
  // An absent participant or digest sorts before any present one, as optionals do.
  std::ranges::stable_sort(keys, [](const auto& a, const auto& b) {
    return std::tie(a.second.participant, a.second.spans) < std::tie(b.second.participant, b.second.spans);
  });
  return keys;
}

core::Result<core::ContentHash> key(const store::Input& source, const core::StudioSettings& settings,
                                    const std::string& engine_identity, const Planned& planned) {
  studio::KeyInputs inputs;
  inputs.source = studio::SourceIdentity{source.content_hash, source.frames, source.session_rate};
  inputs.engine_identity = engine_identity;
  inputs.settings = settings;
  inputs.stage = core::StudioStage::processed;
  std::vector<studio::LaneKey> lanes;
  for (auto& [voice, lane] : lane_keys(planned)) lanes.push_back(std::move(lane));
  auto live = inputs.live_key(lanes);
  if (!live) return std::unexpected(core::EngineError::RenderFailed{live.error()});
  return *live;
}

RenderedLanes rendered(const Planned& planned) {
  RenderedLanes out;
  for (auto& [voice, lane] : lane_keys(planned)) out.emplace_back(std::move(lane), planned.voices[voice].spans);
  return out;
}

std::vector<core::FrameSpan> changed_ranges(const RenderedLanes& before, const RenderedLanes& after,
                                            core::Frames track_length) {
  std::vector<core::FrameSpan> ranges;
  for (const auto& lane : before)
    if (std::ranges::find(after, lane) == after.end()) add_ranges(lane, track_length, ranges);
  for (const auto& lane : after)
    if (std::ranges::find(before, lane) == before.end()) add_ranges(lane, track_length, ranges);
  std::ranges::stable_sort(ranges, {}, &core::FrameSpan::from);
  return ranges;
}

}  // namespace dravenil::session::processing::live
