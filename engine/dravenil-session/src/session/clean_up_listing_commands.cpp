// The clean-up listing: built on the published epoch view without the core
// lock, stopped once and for good as the session closes.

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "dravenil-core/transcript/cleanup/candidate_listing.h"
#include "dravenil-core/transcript/deletion/batch_planner.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "transcript/candidates_prefetch.h"
#include "transcript/epoch/deletion_input.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch/track_reader.h"
#include "transcript/epoch/window_reader.h"
#include "transcript/listing.h"

namespace dravenil::session {

namespace {

core::Result<void> listing_goes_on(const std::atomic<bool>& stopped) {
  if (stopped.load(std::memory_order_acquire)) return std::unexpected(core::EngineError::ListingStopped{});
  return {};
}

// Levels the private copy still lacks, read and counted as read-on reads.
class ReadOnReader final : public core::transcript::deletion::SampleReader {
 public:
  ReadOnReader(const transcript::epoch::EpochView& view, transcript::listing::BuildTally& tally)
      : reader_(view.tracks, view.caches, view.session_len, transcript::TrackReader::Missing::not_ready),
        tally_(tally),
        tracks_(view.tracks.size()) {}

  core::Result<std::vector<std::vector<float>>> read(std::uint64_t start, std::uint64_t length) override {
    tally_.read_on(start, start + length, tracks_);
    return reader_.read(start, length);
  }

 private:
  transcript::TrackReader reader_;
  transcript::listing::BuildTally& tally_;
  std::uint64_t tracks_;
};

// The listing's placements: refused once the listing is stopped, else
// counted in the tally and read from the view's tracks.
class ListingWindows final : public core::transcript::deletion::submit::WindowReader {
 public:
  ListingWindows(const transcript::epoch::EpochView& view, transcript::listing::BuildTally& tally,
                 const std::atomic<bool>& stopped)
      : windows_(view), tally_(tally), stopped_(stopped), tracks_(view.tracks.size()) {}

  core::Result<core::MixWindow> read(const core::CutRequest& request, core::CutHint hint,
                                     core::PlacementWindow window) override {
    DRAVENIL_TRY(listing_goes_on(stopped_));
    tally_.placed(transcript::listing::key_of(request), hint, window.from.value, window.to.value, tracks_);
    return windows_.read(request, hint, window);
  }

 private:
  transcript::epoch::WindowReader windows_;
  transcript::listing::BuildTally& tally_;
  const std::atomic<bool>& stopped_;
  std::uint64_t tracks_;
};

// Prefetches, then lists on a copy of the view's frame cache.
core::Result<core::transcript::cleanup::Candidates> build_listing(
    const transcript::epoch::EpochView& view, const std::optional<std::vector<core::ViewRef>>& included,
    transcript::listing::BuildTally& tally, const std::atomic<bool>& stopped) {
  const core::transcript::deletion::PlanInput input = transcript::epoch::deletion_input(view);
  DRAVENIL_TRY(transcript::candidates::prefetch_in_steps(view, input, tally, stopped));

  std::optional<core::transcript::deletion::FrameCache> copy;
  {
    std::lock_guard lock(view.frames->mutex);
    copy.emplace(view.frames->cache);
  }
  const std::vector<core::Cut> active = transcript::epoch::active_cuts(view);
  ListingWindows windows(view, tally, stopped);
  const core::transcript::deletion::submit::Placing placing{active, view.session_len, *view.rate, windows};
  const core::transcript::cleanup::StopTest stop = [&] { return listing_goes_on(stopped); };
  ReadOnReader read_on(view, tally);
  bool first = true;
  auto listed = core::transcript::deletion::fill(
      *copy,
      [&](const core::transcript::deletion::FrameCache& cache) {
        if (!first) tally.restart();
        first = false;
        tally.derive_pass();
        return core::transcript::cleanup::list_candidates(input, cache, included, stop, placing,
                                                          view.tokens->alignment().get());
      },
      read_on);
  if (!listed) return std::unexpected(std::move(listed.error()));
  return std::move(*listed);
}

}  // namespace

core::Result<transcript::CleanUpCandidates> Session::clean_up_candidates(
    const std::optional<std::vector<core::ViewRef>>& included) {
  DRAVENIL_TRY(core_->require_open());
  const std::atomic<bool>& stopped = core_->listing_stopped;
  DRAVENIL_TRY(listing_goes_on(stopped));

  const auto view = core_->shared().epoch();
  for (std::size_t i = 0; i < view->tracks.size(); ++i) {
    if (i >= view->caches.size() || !view->caches[i])
      return std::unexpected(core::EngineError::TrackNotReady{view->tracks[i]});
  }
  if (!view->rate || !view->frames) return std::unexpected(core::EngineError::InvalidRange{});

  transcript::listing::BuildTally tally(core_->shared().listing);
  auto listed = build_listing(*view, included, tally, stopped);
  if (listed) tally.publish();
  std::move(tally).finish(listed.has_value());
  if (!listed) {
    const auto* failed = listed.error().get_if<core::EngineError::CacheUnreadable>();
    return std::unexpected(failed ? core_->read_failed(failed->track_id, listed.error()) : listed.error());
  }
  return transcript::CleanUpCandidates{view->tokens->revision(), view->epoch, std::move(listed->rows),
                                       std::move(listed->included), listed->total_saved.value};
}

void Session::stop_listing() {
  if (!core_->listing_stopped.exchange(true, std::memory_order_acq_rel)) core_->shared().listing.stopped_now();
}

transcript::ListingDiagnostics Session::listing_diagnostics() const {
  return core_->shared().listing.diagnostics(core_->listing_stopped.load(std::memory_order_acquire));
}

}  // namespace dravenil::session
