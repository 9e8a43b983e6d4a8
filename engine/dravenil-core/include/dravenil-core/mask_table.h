#pragma once

// The lane mask of one track over the edited programme: for every stretch of
// the output, which lane is heard, or which two lanes are being crossfaded
// (a lane change inside the kept audio, or the two sides of a cut seam) and
// how far that crossfade has gone. Playback, offline rendering and the studio
// evaluate it once per output frame with the lanes' current gains, so the
// lookup keeps a cursor that makes consecutive frames constant time.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "dravenil-core/lane.h"
#include "dravenil-core/programme_runs.h"
#include "dravenil-core/units.h"

namespace dravenil::core {

// What is heard from one side: lane `from` alone when `width` is 0, otherwise
// a linear ramp from lane `from` to lane `to` of `width` frames of which
// `progress` had passed where the segment begins.
struct MaskSide {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  Frames progress;
  Frames width;

  friend bool operator==(const MaskSide&, const MaskSide&) = default;
};

// Holds from output frame `start` until the next segment's start. A single
// segment (seam_length 0) hears `left`; a seam crossfades `left` (the audio
// before a cut) into `right` (the audio after it), `seam_offset` frames into
// a crossfade of `seam_length`.
struct MaskSegment {
  Frames start;
  MaskSide left;
  MaskSide right;
  Frames seam_offset;
  Frames seam_length;

  bool is_seam() const { return seam_length.value != 0; }
  friend bool operator==(const MaskSegment&, const MaskSegment&) = default;
};

class MaskTable {
 public:
  MaskTable() = default;

  // Empty for fewer than two lanes (nothing to mask): such a track plays
  // through lane 0 alone.
  static MaskTable make(const Runs& runs, std::span<const Lane> lanes);

  const std::vector<MaskSegment>& segments() const { return segments_; }
  bool empty() const { return segments_.empty(); }

  // The gain at output frame `frame`, where `lane_gain(i)` gives lane i's
  // current gain (0 for an index it does not know). `cursor` is the index of
  // the segment found last; it is updated.
  template <class LaneGain>
  requires std::invocable<LaneGain&, std::size_t>
  float gain(std::size_t& cursor, Frames frame, LaneGain&& lane_gain) const;

  // The same over a list of gains; an index beyond the list reads as 0.
  float gain(std::size_t& cursor, Frames frame, std::span<const float> gains) const {
    return gain(cursor, frame, [gains](std::size_t i) { return i < gains.size() ? gains[i] : 0.0f; });
  }

  friend bool operator==(const MaskTable&, const MaskTable&) = default;

 private:
  explicit MaskTable(std::vector<MaskSegment> segments) : segments_(std::move(segments)) {}

  // The last segment whose start is at or before `frame`, trying the
  // cursor's segment and the two after it before searching; size() when
  // `frame` precedes every segment.
  std::size_t find(std::size_t cursor, Frames frame) const;

  std::vector<MaskSegment> segments_;
};

template <class LaneGain>
requires std::invocable<LaneGain&, std::size_t>
float MaskTable::gain(std::size_t& cursor, Frames frame, LaneGain&& lane_gain) const {
  const std::size_t found = find(cursor, frame);
  if (found >= segments_.size()) return lane_gain(std::size_t{0});
  cursor = found;
  const MaskSegment& segment = segments_[found];
  const double d = static_cast<double>(frame.value - segment.start.value);
  auto side = [&](const MaskSide& s) -> float {
    const float u = lane_gain(std::size_t{s.from});
    if (s.width.value == 0) return u;
    const float v = lane_gain(std::size_t{s.to});
    if (u == v) return u;
    const double t =
        std::min(1.0, (d + static_cast<double>(s.progress.value) + 0.5) / static_cast<double>(s.width.value));
    return static_cast<float>((1.0 - t) * u + t * v);
  };
  const float a = side(segment.left);
  if (!segment.is_seam()) return a;
  const float b = side(segment.right);
  if (a == b) return a;
  const double theta = (d + static_cast<double>(segment.seam_offset.value) + 0.5) /
                       static_cast<double>(segment.seam_length.value) * (std::numbers::pi / 2.0);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return static_cast<float>((c * a + s * b) / (c + s));
}

}  // namespace dravenil::core
