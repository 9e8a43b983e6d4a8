#pragma once

// The transport: plays the edited programme of an open project. The session
// drives it from its command threads (under its core lock); a prefetch thread
// `dravenil-prefetch` fills one ring per track from the caches; the platform's
// output callback mixes the rings through `dravenil_rt_fill`, given the
// address of `handle()`.
//
// The control side never hands the realtime side a mutable object: every
// change builds a complete playback state and publishes it through the
// render handle; replaced states wait in a retire list until no fill can
// still be reading them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "dravenil-audio/play_range.h"
#include "dravenil-audio/preview_limiter.h"
#include "dravenil-audio/transport/transport_track.h"
#include "dravenil-audio/transport_state.h"
#include "dravenil-core/edl/edl.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

class Control;
struct RenderHandle;

// One lane's new mix: the strip (track) and lane index in the current plan.
struct LaneMixChange {
  std::size_t strip = 0;
  std::size_t lane = 0;
  float gain = 1.0f;
  bool mute = false;
  bool solo = false;
};

class Transport {
 public:
  // Starts the prefetch thread; IoError when it cannot start.
  static core::Result<Transport> make();

  Transport(Transport&& other) noexcept = default;
  Transport& operator=(Transport&&) = delete;
  // Ends the transport first.
  ~Transport();

  // A new programme after an edit: lands where the playing one is, through
  // the source frame it plays; a playing range is carried into it.
  void load(const core::edl::Playlist& playlist, std::uint32_t rate, std::vector<TransportTrack> tracks,
            bool monitor_original);
  // As load, with the studio preview: InvalidRange (nothing changes) when
  // the preview's rate is not the session's.
  core::Result<void> load_with_preview(const core::edl::Playlist& playlist, std::uint32_t rate,
                                       std::vector<TransportTrack> tracks, bool monitor_original,
                                       std::optional<PreviewSettings> preview);

  // TrackNotReady for the first track of the plan that is faulted or has
  // no usable feed; with nothing loaded the transport still buffers.
  core::Result<void> play();
  void pause();
  // Re-lands the programme at `frame`; ends range play. Nothing happens
  // when nothing is loaded.
  void seek(std::uint64_t frame);
  // Plays [start, end) in a loop with `gap` frames of silence between
  // cycles. InvalidRange for a range of less than 20 ms inside the
  // programme or a resume point outside it; TrackNotReady as play.
  core::Result<void> play_range(std::uint64_t start, std::uint64_t end, std::uint64_t gap, const RangeAt& at);
  // Where the audible range was `behind` frames ago.
  std::optional<RangeRest> range_rest(std::uint64_t behind);
  Position position();

  // Stops the realtime side, ends the prefetch thread and frees every state.
  void end();
  // end(), then gives up the control; the handle stays valid for late fills.
  std::shared_ptr<RenderHandle> shutdown() &&;

  // The platform's output engine started or stopped.
  void engine_started();
  void engine_stopped();
  void set_xrun_count(std::uint64_t total);

  // CacheUnreadable for each track of the current plan whose reads failed.
  std::vector<core::EngineError> faulted_tracks();
  std::uint64_t retire_overflows();
  // Whether any lane of the current plan plays with a mix other than the
  // default (unmuted, not soloed, gain 1).
  bool monitor_adjusted();
  // Applies lane mix changes to the current state and remembers them for
  // every later one; changes naming no lane of it are skipped.
  void apply(const std::vector<LaneMixChange>& changes);
  // Memory held by the lane masks of the current plan.
  std::uint64_t mask_bytes();
  SwapStats swap_stats();

  // The handle the platform's fill callback is given.
  const std::shared_ptr<RenderHandle>& handle() const;

 private:
  Transport(std::shared_ptr<Control> control, std::jthread prefetch);

  std::shared_ptr<Control> control_;
  std::optional<std::jthread> prefetch_;
};

}  // namespace dravenil::audio
