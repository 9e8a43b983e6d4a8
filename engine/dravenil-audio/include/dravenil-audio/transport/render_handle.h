#pragma once

// The block of atomics the transport shares with the realtime fill. The
// platform's output callback holds its address as the fill handle; the
// session keeps it alive for the session's whole life, so a fill arriving
// after the transport ended finds nothing published and plays silence.

#include <atomic>
#include <cstdint>

namespace dravenil::audio {

class PlaybackState;

struct RenderHandle {
  // Fill calls that took a published state, counted at the start of each.
  std::atomic<std::uint64_t> fills{0};
  // The newest published state (null when nothing is published).
  std::atomic<PlaybackState*> published{nullptr};
  // The state the realtime side took on its previous call.
  std::atomic<PlaybackState*> in_use{nullptr};
  // Set for the duration of a fill call.
  std::atomic<bool> busy{false};
  // Between the output engine's start and stop (or the transport's end).
  std::atomic<bool> running{false};
  std::atomic<std::uint64_t> underruns{0};
  // The output overload count last reported by the platform.
  std::atomic<std::uint64_t> xruns{0};
  std::atomic<std::uint64_t> faded_handovers{0};
  std::atomic<std::uint64_t> hard_switches{0};

  // Control side: yields until no fill call runs.
  void wait_idle() const;
};

}  // namespace dravenil::audio
