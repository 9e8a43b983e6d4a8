#pragma once

// The audio a cut placement reads: every track of an epoch view over the
// placement window, mixed. Read through the tracks' shared cache readers,
// without any session lock, so a batch can place its cuts while other
// commands run.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dravenil-core/cut_request.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/transcript/deletion/batch_planner.h"
#include "dravenil-core/units.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session::transcript::epoch {

struct EpochView;

// One sample list per track, in track order, of `length` samples from `start`:
// silence past a cache's end or `limit`. TrackNotReady names the first track
// without a cache; an unreadable cache fails with its read error.
core::Result<std::vector<std::vector<float>>> read_tracks(
    std::span<const core::TrackId> tracks, std::span<const std::shared_ptr<const audio::TrackCache>> caches,
    core::Frames start, std::uint64_t length, core::Frames limit);

class WindowReader final : public core::transcript::deletion::submit::WindowReader {
 public:
  // Borrows `view`, which must outlive the reader.
  explicit WindowReader(const EpochView& view) : view_(view) {}

  core::Result<core::MixWindow> read(const core::CutRequest& request, core::CutHint hint,
                                     core::PlacementWindow window) override;

 private:
  const EpochView& view_;
};

}  // namespace dravenil::session::transcript::epoch
