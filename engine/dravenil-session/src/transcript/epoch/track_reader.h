#pragma once

// Reads the audio of every track of a refresh for the level cache and pause
// derivation: one sample list per track, in track order, zeros past a track's
// cache and past the session length.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/units.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session::transcript {

class TrackReader final : public core::transcript::deletion::SampleReader {
 public:
  // What a track without a readable cache reads as.
  enum class Missing {
    not_ready,  // fails with TrackNotReady naming it
    silence,
  };

  TrackReader(std::vector<core::TrackId> tracks, std::vector<std::shared_ptr<const audio::TrackCache>> caches,
              core::Frames limit, Missing missing)
      : tracks_(std::move(tracks)), caches_(std::move(caches)), limit_(limit), missing_(missing) {}

  // Asked before every read; true ends the read with Cancelled.
  void stop_when(std::function<bool()> stop) { stop_ = std::move(stop); }
  // Counted once per read (diagnostics).
  void count_into(std::atomic<std::uint64_t>* reads) { reads_ = reads; }

  core::Result<std::vector<std::vector<float>>> read(std::uint64_t start, std::uint64_t length) override;

 private:
  std::vector<core::TrackId> tracks_;
  std::vector<std::shared_ptr<const audio::TrackCache>> caches_;
  core::Frames limit_;
  Missing missing_;
  std::function<bool()> stop_;
  std::atomic<std::uint64_t>* reads_ = nullptr;
};

}  // namespace dravenil::session::transcript
