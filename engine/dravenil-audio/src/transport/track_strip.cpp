#include "transport/track_strip.h"

#include <algorithm>
#include <cmath>

#include "transport/plan.h"

namespace dravenil::audio {

float stored_gain(float gain) {
  if (!std::isfinite(gain) || !(gain > 0.0f)) return 0.0f;
  return std::min(gain, 4.0f);
}

LaneGain::LaneGain(LaneGain&& other) noexcept
    : gain(other.gain.load(std::memory_order_relaxed)),
      mute(other.mute.load(std::memory_order_relaxed)),
      ramp_from(other.ramp_from),
      ramp_to(other.ramp_to),
      ramp_position(other.ramp_position),
      ramp_length(other.ramp_length),
      level(other.level),
      lane(std::move(other.lane)) {}

namespace {

bool any_set(std::span<const std::uint8_t> flags) {
  return std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
}

// Restarts a lane's ramp from where it stands towards `target`.
void retarget(LaneGain& g, float target) {
  if (g.ramp_to == target) return;
  g.ramp_from = g.value();
  g.ramp_position = 0;
  g.ramp_to = target;
}

}  // namespace

TrackStrip::TrackStrip(const PlanTrack& track, std::uint64_t capacity, std::uint32_t ramp_length, std::size_t solo_base,
                       std::span<const TrackMix> mixes, std::span<const std::uint8_t> solo)
    : mask(&track.mask), ring(capacity), solo_base(solo_base) {
  lane_gains.reserve(track.lanes.size());
  for (std::size_t i = 0; i < track.lanes.size(); ++i) {
    LaneGain& g = lane_gains.emplace_back();
    const TrackMix mix = i < mixes.size() ? mixes[i] : TrackMix{};
    g.gain.store(stored_gain(mix.gain), std::memory_order_relaxed);
    g.mute.store(mix.mute, std::memory_order_relaxed);
    g.ramp_length = std::max<std::uint32_t>(ramp_length, 1);
    g.level = i < track.levels.size() ? track.levels[i] : 1.0f;
    g.lane = track.lanes[i];
  }
  const bool any_solo = any_set(solo);
  for (std::size_t i = 0; i < lane_gains.size(); ++i) {
    LaneGain& g = lane_gains[i];
    g.ramp_from = g.ramp_to = target(i, any_solo, solo);
    g.ramp_position = g.ramp_length;
  }
}

float TrackStrip::target(std::size_t i, bool any_solo, std::span<const std::uint8_t> solo) const {
  const LaneGain& g = lane_gains[i];
  const std::size_t flag = solo_base + i;
  const bool soloed = flag < solo.size() && solo[flag] != 0;
  const bool audible = !g.mute.load(std::memory_order_relaxed) && (!any_solo || soloed);
  return audible ? g.level * g.gain.load(std::memory_order_relaxed) : 0.0f;
}

Gains TrackStrip::gains(core::Frames frame, std::span<const std::uint8_t> solo) {
  Gains it;
  it.strip_ = this;
  if (lane_gains.empty()) {
    it.from_ = it.to_ = 0.0f;
    return it;
  }
  const bool any_solo = any_set(solo);
  const LaneGain& first = lane_gains.front();
  const float first_target = target(0, any_solo, solo);
  bool uniform = true;
  for (std::size_t i = 1; i < lane_gains.size() && uniform; ++i) {
    const LaneGain& g = lane_gains[i];
    uniform = g.ramp_from == first.ramp_from && g.ramp_to == first.ramp_to && g.ramp_position == first.ramp_position &&
              g.ramp_length == first.ramp_length && target(i, any_solo, solo) == first_target;
  }
  if (uniform) {
    LaneGain& g = lane_gains.front();
    retarget(g, first_target);
    it.from_ = g.ramp_from;
    it.to_ = g.ramp_to;
    it.position_ = g.ramp_position;
    it.length_ = g.ramp_length;
    return it;
  }
  for (std::size_t i = 0; i < lane_gains.size(); ++i) retarget(lane_gains[i], target(i, any_solo, solo));
  it.masked_ = true;
  it.frame_ = frame;
  it.cursor_ = mask_cursor;
  return it;
}

float Gains::next() {
  if (!masked_) {
    if (position_ < length_) ++position_;
    return LaneGain::ramp_value(from_, to_, position_, length_);
  }
  std::vector<LaneGain>& lanes = strip_->lane_gains;
  for (LaneGain& g : lanes)
    if (g.ramp_position < g.ramp_length) ++g.ramp_position;
  const float gain = strip_->mask->gain(cursor_, frame_,
                                        [&lanes](std::size_t i) { return i < lanes.size() ? lanes[i].value() : 0.0f; });
  frame_ = frame_ + core::Frames{1};
  return gain;
}

void Gains::finish() {
  if (strip_ == nullptr) return;
  if (masked_) {
    strip_->mask_cursor = cursor_;
    return;
  }
  for (LaneGain& g : strip_->lane_gains) {
    g.ramp_from = from_;
    g.ramp_to = to_;
    g.ramp_position = position_;
  }
}

namespace strip {

namespace {

// The common value of `mixes`, or the default when they differ; none when
// there are none.
std::optional<TrackMix> agreed(const std::vector<TrackMix>& mixes) {
  if (mixes.empty()) return std::nullopt;
  for (const TrackMix& m : mixes)
    if (!(m == mixes.front())) return TrackMix{};
  return mixes.front();
}

}  // namespace

TrackMix remembered(const MixMap& mix, std::span<const core::LaneId> track_lanes, const core::LaneId& lane) {
  if (auto it = mix.find(lane); it != mix.end()) return it->second;
  std::vector<TrackMix> found;
  for (const core::LaneId& id : track_lanes)
    if (auto it = mix.find(id); it != mix.end()) found.push_back(it->second);
  if (auto common = agreed(found)) return *common;
  found.clear();
  for (const auto& [id, m] : mix)
    if (id.track == lane.track) found.push_back(m);
  return agreed(found).value_or(TrackMix{});
}

}  // namespace strip

namespace mixer {

core::Result<std::pair<std::size_t, std::size_t>> resolve(const Plan& plan, const core::LaneId& lane) {
  for (std::size_t t = 0; t < plan.tracks.size(); ++t) {
    const PlanTrack& track = plan.tracks[t];
    if (track.track != lane.track) continue;
    if (track.lanes.size() == 1) return std::pair{t, std::size_t{0}};
    for (std::size_t i = 0; i < track.lanes.size(); ++i)
      if (track.lanes[i].participant == lane.participant) return std::pair{t, i};
    return std::unexpected(core::EngineError::UnknownLane{});
  }
  return std::unexpected(core::EngineError::UnknownTrack{});
}

}  // namespace mixer

}  // namespace dravenil::audio
