#pragma once

// How much silence lies on each side of a filler run's sound and inside it,
// walked 10 ms frame by frame through the run's own silence test. The filler
// arithmetic turns the result into the cuts that remove the run.

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "transcript/deletion/filler_gaps.h"
#include "transcript/deletion/filler_run.h"
#include "transcript/deletion/shared_span.h"

namespace dravenil::core::transcript::deletion::walk {

// The walk stays within the run's gap limits and split limits and within
// the shared span. A side whose sound reaches its window's edge keeps no
// gap unless the run has a pause on that side.
FrameLevels<FillerGaps> gaps(const FillerRun& run, const SharedSpan& shared, const FrameCache& cache);

}  // namespace dravenil::core::transcript::deletion::walk
