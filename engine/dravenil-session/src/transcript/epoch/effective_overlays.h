#pragma once

// The overlay edits in effect: the corrections, speaker assignments,
// inserted words and deletions of inserted words that the transcript view
// applies, and the sounds the user dismissed. A re-transcribed track drops its
// earlier corrections and assignments, but only once its job's transcript was
// stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"

namespace dravenil::core {
class History;
}

namespace dravenil::session::transcript::effective {

// From the applied rows (live, up to the cursor), in row order.
std::vector<core::ViewOverlay> effective_overlays(const core::History& history,
                                                  const std::unordered_set<core::JobId>& stored_jobs);

// Both, with what they were read from: the history's non-cut generation and
// the number of stored jobs (jobs are only ever added).
struct ViewRows {
  std::uint64_t generation = 0;
  std::size_t stored_jobs = 0;
  std::vector<core::ViewOverlay> overlays;
  std::vector<core::FrameSpan> dismissed_sounds;
};

// `kept` while it was read from the same non-cut rows and stored jobs, else
// read anew: most commands change neither, and reading walks every row.
std::shared_ptr<const ViewRows> view_rows(const core::History& history,
                                          const std::unordered_set<core::JobId>& stored_jobs,
                                          std::shared_ptr<const ViewRows> kept);

}  // namespace dravenil::session::transcript::effective
