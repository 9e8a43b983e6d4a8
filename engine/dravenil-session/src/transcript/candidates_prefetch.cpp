#include "transcript/candidates_prefetch.h"

#include <mutex>
#include <vector>

#include "dravenil-core/frame_grid.h"
#include "dravenil-core/transcript/cleanup/candidate_listing.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch/track_reader.h"
#include "transcript/listing.h"

namespace dravenil::session::transcript::candidates {
namespace {

core::Result<void> still_listing(const std::atomic<bool>& stopped) {
  if (stopped.load(std::memory_order_acquire)) return std::unexpected(core::EngineError::ListingStopped{});
  return {};
}

}  // namespace

core::Result<void> prefetch_in_steps(const epoch::EpochView& view, const core::transcript::deletion::PlanInput& input,
                                     listing::BuildTally& tally, const std::atomic<bool>& stopped) {
  const std::vector<core::SampleSpan> spans = core::transcript::cleanup::candidate_read_spans(input);
  std::vector<core::SampleSpan> stretches;
  {
    std::lock_guard lock(view.frames->mutex);
    const auto& cache = view.frames->cache;
    for (const core::SampleSpan& block : core::transcript::deletion::block_spans(cache.grid(), spans)) {
      for (const core::SampleSpan& stretch : cache.uncached_spans(block)) stretches.push_back(stretch);
    }
  }
  TrackReader reader(view.tracks, view.caches, view.session_len, TrackReader::Missing::not_ready);
  for (const core::SampleSpan& stretch : stretches) {
    DRAVENIL_TRY(still_listing(stopped));
    tally.prefetched(stretch.start, stretch.end, view.tracks.size());
    DRAVENIL_TRY(still_listing(stopped));
    const std::uint64_t length = stretch.end > stretch.start ? stretch.end - stretch.start : 0;
    const auto samples = DRAVENIL_TRY(reader.read(stretch.start, length));
    std::lock_guard lock(view.frames->mutex);
    view.frames->cache.insert(stretch.start, length, samples);
  }
  return {};
}

}  // namespace dravenil::session::transcript::candidates
