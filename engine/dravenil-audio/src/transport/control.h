#pragma once

// The control of a transport, shared by the Transport object and its
// prefetch thread: the render handle, the locked state (retire list,
// remembered mix, swap counters, thread flags, transport state) and the
// signal that wakes the prefetch thread.
//
// Lock order: the session's core lock, then `mutex`, then a state's
// schedule queue mutex. The realtime side takes no lock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "dravenil-audio/play_range.h"
#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-audio/transport_state.h"
#include "retirer.h"
#include "transport/playback_state.h"
#include "transport/track_strip.h"

namespace dravenil::audio {

class Plan;

// What the control keeps under its mutex.
struct ControlState {
  Retirer<std::shared_ptr<PlaybackState>> retirer;
  // Swaps that fell back to a hard reposition, by reason.
  std::uint64_t timed_out = 0;
  std::uint64_t read_failed = 0;
  std::uint64_t interrupted = 0;
  std::chrono::nanoseconds longest_preparation{0};
  // The remembered lane mix, re-applied to every new state.
  MixMap mix;
  // The prefetch thread should look at the state at once / end.
  bool wake = false;
  bool quit = false;
  TransportState state = TransportState::stopped;

  // The state last published, or null.
  PlaybackState* current() const;
  const std::shared_ptr<PlaybackState>* current_ptr() const;
};

// Where a swap lands the playhead in the new plan: the old playhead mapped
// through the programmes (`trace`), or an explicit programme frame (`at`).
struct SwapAnchor {
  std::optional<std::uint64_t> at;
};

// A new programme or a new place to play from, with the range the new state
// must loop and the range queued after it.
struct SwapRequest {
  std::shared_ptr<const Plan> plan;
  SwapAnchor anchor;
  std::optional<PlayRange> carried;
  std::optional<PlayRange> next;
  bool jump = false;  // a seek or range command rather than an edit load
};

class Control {
 public:
  using Guard = std::unique_lock<std::mutex>;

  Control();

  // Takes the mutex and sweeps the retire list.
  Guard command();

  // A new state of `plan` landing at `landing`, with the remembered mix,
  // looping `range` when given and queuing `next` after it.
  std::shared_ptr<PlaybackState> build(const ControlState& locked, std::shared_ptr<const Plan> plan,
                                       std::uint64_t landing, std::optional<PlayRange> range,
                                       std::optional<PlayRange> next) const;

  // Publishes `state` (retiring the current one), enters `next` and wakes
  // the prefetch thread.
  void publish(ControlState& locked, std::shared_ptr<PlaybackState> state, TransportState next);

  // Sets the transport state, keeping the current state's `rolling` flag
  // (and its starved count on entering `playing`) in step.
  void enter(ControlState& locked, TransportState next) const;

  // The automatic transitions: buffering → playing once every ring holds
  // enough; playing → stopped at the end, → pausedBufferExhausted after
  // a quarter second of starvation.
  void watch(ControlState& locked) const;

  // Lands `request` in a new published state. While playing, the new state
  // is filled with `lock` let go (up to 500 ms) and handed over with a
  // crossfade; otherwise, or when that fails, it repositions hard. `lock`
  // holds the mutex on entry and on return.
  void swap(Guard& lock, SwapRequest request);

  // Asks the prefetch thread to end.
  void shut_down();

  void notify(ControlState& locked);

  std::shared_ptr<RenderHandle> handle;
  std::mutex mutex;
  ControlState locked;  // under `mutex`
  std::condition_variable wake_signal;

 private:
  struct CaughtUp;

  // Re-lands the prepared state where `old`'s playhead is now, tops it up
  // and works out the handover; under the mutex again, same deadline.
  CaughtUp catch_up(ControlState& locked, const SwapRequest& request, std::shared_ptr<PlaybackState> prepared,
                    const PlaybackState& old, std::chrono::steady_clock::time_point deadline,
                    std::span<float> scratch) const;

  // Publishes `request` without a crossfade, reusing `prepared` when it can
  // be moved forward to the landing; buffering again when it was playing.
  void reposition(ControlState& locked, const SwapRequest& request, std::shared_ptr<PlaybackState> prepared);
};

// The playhead of `state` in its programme: with a range, the range start
// plus the offset in the cycle (the range end during the gap); without,
// base + played, at most the programme length. No latency correction.
std::uint64_t playhead(const PlaybackState& state);

// The played count that is audible: played less the preview latency (at
// least 0), never below the state's floor.
std::uint64_t audible_count(const PlaybackState& state);

// The furthest position written into any ring of `state`.
std::uint64_t furthest_written(const PlaybackState& state);

}  // namespace dravenil::audio
