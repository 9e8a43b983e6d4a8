#pragma once

// The answer to a waveform request: the bins of one pyramid level of a track,
// drawn either from its own (original) audio or from the studio-processed
// audio that playback plays, with what the drawing needs beside them.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dravenil::core {

// Which waveform a request wants: the track's own or the heard one.
enum class PeaksSource : std::uint8_t { own, heard };

template <>
struct EnumNames<PeaksSource> {
  static constexpr std::array<std::string_view, 2> names{"own", "heard"};
};

// Which waveform an answer was drawn from.
enum class PeaksServed : std::uint8_t { processed, own };

template <>
struct EnumNames<PeaksServed> {
  static constexpr std::array<std::string_view, 2> names{"processed", "own"};
};

// The linear gain with which one lane of a heard waveform is drawn, and the
// participant that lane belongs to.
struct LaneGain {
  float gain = 1.0F;
  std::optional<ParticipantId> participant;

  friend bool operator==(const LaneGain&, const LaneGain&) = default;
};

struct PeaksAnswer {
  PeaksServed served = PeaksServed::own;
  // Empty when served own.
  std::vector<LaneGain> gains;
  // The programme gain heard waveforms are drawn with; 1 for own ones.
  float master = 1.0F;
  // Changes whenever the published picture of tracks and studio results
  // does: 2 × generation served own, 2 × generation + 1 served processed.
  std::uint64_t token = 0;
  // The requested bins, each a (min, max) pair of little-endian floats.
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const PeaksAnswer&, const PeaksAnswer&) = default;
};

}  // namespace dravenil::core
