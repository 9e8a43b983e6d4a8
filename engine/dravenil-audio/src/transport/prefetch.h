#pragma once

// The prefetch thread `dravenil-prefetch`: keeps the track rings of the
// current playback state filled ahead of the playhead, reports read
// failures, and moves the transport from buffering to playing when the rings
// hold enough. Its fill routine also serves a swap preparing a new state.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

class Control;
class PlaybackState;

namespace prefetch {

// Frames rendered per read, and the scratch the thread keeps for them.
inline constexpr std::size_t chunk_frames = 8192;
inline constexpr std::uint64_t unlimited = UINT64_MAX;

struct FillFailure {
  std::size_t track = 0;
  core::EngineError error;
};

// Fills the rings of tracks [0, tracks) of `state` in order, each towards
// `target` frames ahead of its read position (at most a second while a
// range plays), its capacity, the state's end and the track's budget, which
// is charged with what was asked. Reads go through `scratch` in chunks of
// at most `chunk` frames. Stops at the first failed read.
std::optional<FillFailure> fill(PlaybackState& state, std::span<float> scratch, std::size_t chunk, std::uint64_t target,
                                std::span<std::uint64_t> budgets, std::size_t tracks);

// The thread body: a pass whenever woken, else every `period`, until the
// control's quit flag is set.
void run(const std::shared_ptr<Control>& control, std::chrono::milliseconds period);

// Starts `run` on a new thread named "dravenil-prefetch" (truncated to the
// 15 bytes the system keeps). Throws std::system_error when it cannot.
std::jthread spawn(std::shared_ptr<Control> control, std::chrono::milliseconds period);

}  // namespace prefetch

}  // namespace dravenil::audio
