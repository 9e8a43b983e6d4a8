#pragma once

// One complete playback state: everything the realtime fill needs to play
// the programme from one landing point, built by the control side and
// published whole through the render handle. Its shape never changes
// once built; what moves while it is published is atomic or written by one
// named thread only:
//   - the realtime side: `played`, `starved`, ring `read`s, gain ramps,
//     mask cursors, solo scratch and active flags, the crossfade and preview;
//   - the prefetch thread (or the preparing thread before publication): ring
//     `written`s;
//   - the control side: `rolling`, lane gains and mutes, the solo source
//     (sequence counter) and the schedule's queued range (its mutex).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-audio/play_range.h"
#include "dravenil-audio/preview_limiter.h"
#include "dravenil-core/engine_error.h"
#include "transport/before.h"
#include "transport/plan.h"
#include "transport/schedule.h"
#include "transport/track_strip.h"

namespace dravenil::audio {

class PlaybackState;

// The solo flag of every lane of every strip, the strips' lanes one after
// another. The control side writes `solo_source` under the sequence
// protocol (odd `solo_sequence` while writing); the realtime side copies it
// through `solo_scratch` into `solo_active` only when it read a stable,
// unchanged sequence, so a torn read keeps the flags it had.
struct SoloSet {
  explicit SoloSet(std::span<const std::uint8_t> flags);

  std::vector<std::atomic<std::uint8_t>> solo_source;
  std::vector<std::uint8_t> solo_scratch;
  std::vector<std::uint8_t> solo_active;
  std::atomic<std::uint64_t> solo_sequence{0};

  // Control side: sequence := old + 1, full fence, `write(solo_source)`,
  // sequence := old + 2 (release).
  template <class Write>
  void publish(Write&& write) {
    const std::uint64_t old = solo_sequence.load(std::memory_order_relaxed);
    solo_sequence.store(old + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    write(solo_source);
    solo_sequence.store(old + 2, std::memory_order_release);
  }

  // Realtime side: takes `from`'s source flags (this set's own, or another
  // state's at a handover) into the active flags when they read stable.
  // Flags beyond either set's length are left alone.
  void adopt(const SoloSet& from);
};

// The crossfade buffer and the record of a faded handover.
struct Handover {
  static constexpr std::uint64_t none = UINT64_MAX;

  explicit Handover(std::uint32_t length);

  // The captured old audio the next `fade.size()` output frames blend out
  // of; realtime side only once published.
  std::vector<float> fade;
  // Scratch of the same length for mixing the old state's strips.
  std::vector<float> capture;
  // The state handed over from, and its played count when catch-up began.
  const PlaybackState* from = nullptr;
  std::uint64_t from_played = 0;
  std::uint64_t skipped = 0;
  std::uint64_t common = 0;
  std::uint64_t cycle_rest = none;
  // Crossfade position; fade.size() when no crossfade runs.
  std::uint32_t position = 0;
  // Set by the control side when published for a faded handover; taken by
  // the first fill that sees the state.
  std::atomic<bool> pending{false};
};

// The studio preview limiter of a state and its fade-in.
struct PreviewCell {
  PreviewCell(const PreviewSettings& settings, std::uint64_t fade_length);

  PreviewLimiter limiter;
  std::atomic<std::uint64_t> pushed{0};
  std::uint64_t fade_start = 0;   // the preview latency
  std::uint64_t fade_length = 1;  // 10 ms
  std::atomic<bool> fade_on{false};
};

class PlaybackState {
 public:
  // The state of `plan` landing at programme frame `landing`, with the lane
  // mixes remembered in `mix`, playing `range` in a loop when given. The
  // only allocations of a state happen here.
  static std::shared_ptr<PlaybackState> make(std::shared_ptr<const Plan> plan, std::uint64_t landing,
                                             std::optional<PlayRange> range, const MixMap& mix);

  PlaybackState(const PlaybackState&) = delete;
  PlaybackState& operator=(const PlaybackState&) = delete;

  // Renders `out.size()` samples of track `i` for the ring at played
  // position `p`: the looping range when the state has a schedule, else
  // the track's edited programme from programme frame base + p. A faulted
  // track or an index out of range gives zeros. Gives the samples produced
  // (all of them on success); a read failure is returned unchanged.
  core::Result<std::uint64_t> walk(std::size_t i, std::uint64_t p, std::span<float> out) const;

  // The edited programme of track `i` (its feed by kind) for programme
  // frames [frame, frame + out.size()); zeros for a faulted, silent or
  // missing track.
  core::Result<void> render_track(std::size_t i, std::uint64_t frame, std::span<float> out) const;

  // Control side, under the control lock: stores every lane's remembered
  // gain and mute, then publishes all solo flags at once.
  void apply_mix(const MixMap& mix);

  // Queues the next range when the state plays one.
  void pend(std::optional<PlayRange> range);

  // Calls piece(frame, offset, length) for each piece of `count` frames
  // played from played count `played`: programme frame base + played when
  // no range plays; with a range, one piece per body or gap stretch, its
  // gains taken at start + min(offset, end − start).
  template <class Piece>
  void spans(std::uint64_t played, std::uint64_t count, Piece&& piece) const;

  // The fewest samples buffered in any ring; UINT64_MAX without strips.
  std::uint64_t emptiest() const;

  std::optional<PreviewCell> preview;
  std::optional<Before> before;
  std::shared_ptr<const Plan> plan;
  std::vector<TrackStrip> strips;
  SoloSet solo;
  Handover handover;
  std::uint64_t base = 0;  // programme frame at which the state landed
  std::uint64_t end = 0;   // played count at which it is finished
  std::unique_ptr<Schedule> schedule;
  std::atomic<std::uint64_t> played{0};
  std::atomic<std::uint64_t> starved{0};
  std::uint64_t floor = 0;  // played count at publication by a reposition
  float master_gain = 1.0f;
  std::atomic<bool> rolling{false};

 private:
  PlaybackState(std::shared_ptr<const Plan> plan, std::span<const std::uint8_t> solo_flags);
};

template <class Piece>
void PlaybackState::spans(std::uint64_t from, std::uint64_t count, Piece&& piece) const {
  if (!schedule) {
    piece(base + from, std::uint64_t{0}, count);
    return;
  }
  std::uint64_t done = 0;
  while (done < count) {
    const CyclePass r = schedule->pass(from + done);
    const std::uint64_t body = r.end - r.start;
    const std::uint64_t stop = r.offset < body ? body : r.cycle();
    std::uint64_t n = std::min(stop - r.offset, count - done);
    if (n == 0) n = count - done;  // an empty cycle: nothing but this piece
    piece(r.start + std::min(r.offset, body), done, n);
    done += n;
  }
}

}  // namespace dravenil::audio
