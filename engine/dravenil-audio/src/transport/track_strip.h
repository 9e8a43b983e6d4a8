#pragma once

// One track of a playback state as the realtime side mixes it: its sample
// ring and the live gains of its lanes, with the 10 ms ramps that smooth
// every gain, mute and solo change, and the lane mask that says which lane
// is heard at each programme frame. Also the mixer's rules over plans: the
// remembered mix of a lane and resolving a lane id to its strip and lane.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/lane.h"
#include "dravenil-core/mask_table.h"
#include "transport/sample_ring.h"

namespace dravenil::audio {

class Plan;
struct PlanTrack;

// The remembered mix of one lane.
struct TrackMix {
  float gain = 1.0f;
  bool mute = false;
  bool solo = false;

  friend bool operator==(const TrackMix&, const TrackMix&) = default;
};

// The transport's remembered mix, outliving plans.
using MixMap = std::map<core::LaneId, TrackMix>;

// The gain as stored: a positive finite gain capped at 4.0; zero, negative,
// infinite and NaN gains are 0.
float stored_gain(float gain);

struct LaneGain {
  // Written by the control side, read by the realtime side at block starts.
  std::atomic<float> gain{1.0f};
  std::atomic<bool> mute{false};
  // The current ramp, realtime side only (or a preparing thread before
  // publication): at position p the value is ramp_to once p ≥ ramp_length,
  // else ramp_from + (ramp_to − ramp_from) × p / ramp_length.
  float ramp_from = 0.0f;
  float ramp_to = 0.0f;
  std::uint32_t ramp_position = 0;
  std::uint32_t ramp_length = 1;
  float level = 1.0f;
  core::LaneId lane;

  LaneGain() = default;
  LaneGain(LaneGain&& other) noexcept;
  LaneGain& operator=(LaneGain&&) = delete;

  float value() const { return ramp_value(ramp_from, ramp_to, ramp_position, ramp_length); }

  static float ramp_value(float from, float to, std::uint32_t position, std::uint32_t length) {
    if (position >= length) return to;
    return from + (to - from) * static_cast<float>(position) / static_cast<float>(length);
  }
};

class TrackStrip;

// The per-frame gain of one strip over a block: one shared ramp when every
// lane ramps alike (uniform), else every lane's own ramp through the lane
// mask (masked). Made once per block by TrackStrip::gains; `finish` writes
// its final state back into the strip.
class Gains {
 public:
  float next();
  void finish();

 private:
  friend class TrackStrip;

  TrackStrip* strip_ = nullptr;
  bool masked_ = false;
  float from_ = 0.0f;
  float to_ = 0.0f;
  std::uint32_t position_ = 0;
  std::uint32_t length_ = 1;
  core::Frames frame_;
  std::size_t cursor_ = 0;
};

class TrackStrip {
 public:
  // A strip for `track` with a zeroed ring of `capacity` samples, its
  // lanes' gains set from `mixes` (one per lane), their ramps already at
  // their targets under `solo` (the state's initial solo flags).
  TrackStrip(const PlanTrack& track, std::uint64_t capacity, std::uint32_t ramp_length, std::size_t solo_base,
             std::span<const TrackMix> mixes, std::span<const std::uint8_t> solo);
  TrackStrip(TrackStrip&&) noexcept = default;
  TrackStrip& operator=(TrackStrip&&) = delete;

  // The gain iterator for a block starting at programme frame `frame`,
  // with `solo` the state's active solo flags. Restarts the ramp of every
  // lane whose audible target changed.
  Gains gains(core::Frames frame, std::span<const std::uint8_t> solo);

  // The audible target of lane `i`: level × gain, or 0 when it is muted or
  // another lane is soloed.
  float target(std::size_t i, bool any_solo, std::span<const std::uint8_t> solo) const;

  const core::MaskTable* mask = nullptr;  // the plan track's mask
  SampleRing ring;
  std::vector<LaneGain> lane_gains;  // one per plan lane, same order
  std::size_t solo_base = 0;         // index of lane 0 in the state's solo flags
  std::size_t mask_cursor = 0;       // the mask segment used last
};

namespace strip {

// The remembered mix of `lane`, one of the lanes of a track whose lane list
// is `track_lanes`: its own entry; else the common value of the entries of
// the track's lanes (the default if they differ); else the common value of
// any entries of the same track (the default if they differ or there are
// none).
TrackMix remembered(const MixMap& mix, std::span<const core::LaneId> track_lanes, const core::LaneId& lane);

}  // namespace strip

namespace mixer {

// The strip and lane of `lane` in `plan`: the first track with the lane's
// track id (UnknownTrack if none); lane 0 for a track of one lane whatever
// the id; else the lane with the same participant (UnknownLane if none).
core::Result<std::pair<std::size_t, std::size_t>> resolve(const Plan& plan, const core::LaneId& lane);

}  // namespace mixer

}  // namespace dravenil::audio
