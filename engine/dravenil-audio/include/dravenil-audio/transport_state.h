#pragma once

// What the transport reports to the session: its state, the playhead, and how
// the programme swaps after edits have landed.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dravenil-audio/play_range.h"
#include "dravenil-core/enum_names.h"

namespace dravenil::audio {

enum class TransportState : std::uint8_t {
  stopped,                // nothing plays; also after the programme ran to its end
  buffering,              // play was asked; the rings are filling
  playing,                // the realtime side advances the published state
  paused,                 // by the user or by a read failure
  pausedBufferExhausted,  // the rings ran dry for too long
};

struct Position {
  std::uint64_t frames = 0;  // the playhead, in programme frames
  TransportState state = TransportState::stopped;
  std::uint64_t xruns = 0;
  std::uint64_t underruns = 0;
  std::uint64_t retire_len = 0;  // states waiting to be freed
  std::optional<RangeStatus> range;

  friend bool operator==(const Position&, const Position&) = default;
};

// Swaps that fell back to a hard reposition, by reason.
struct BufferingFallbacks {
  std::uint64_t timed_out = 0;
  std::uint64_t read_failed = 0;
  std::uint64_t interrupted = 0;

  std::uint64_t total() const { return timed_out + read_failed + interrupted; }

  friend bool operator==(const BufferingFallbacks&, const BufferingFallbacks&) = default;
};

// Every swap attempted while playing lands in exactly one counter: a faded
// handover or hard switch on the realtime side, or a fallback.
struct SwapStats {
  std::uint64_t faded_handovers = 0;
  std::uint64_t hard_switches = 0;
  BufferingFallbacks buffering_fallbacks;
  std::chrono::nanoseconds longest_preparation{0};

  friend bool operator==(const SwapStats&, const SwapStats&) = default;
};

}  // namespace dravenil::audio

template <>
struct dravenil::core::EnumNames<dravenil::audio::TransportState> {
  static constexpr std::array<std::string_view, 5> names{"stopped", "buffering", "playing", "paused",
                                                         "pausedBufferExhausted"};
};
