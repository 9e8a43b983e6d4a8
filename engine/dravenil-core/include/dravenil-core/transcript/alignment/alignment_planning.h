#pragma once

// Which stretches of audio still need forced alignment, cut into windows the
// aligner's model takes (6, 10, 20 or 30 s). With no selection every word
// waiting for alignment is planned (the background re-alignment); with a
// selection only what cutting it needs placed precisely.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript {
namespace deletion {
struct PlanInput;
}  // namespace deletion
namespace alignment {
class AlignmentIndex;
}  // namespace alignment
}  // namespace dravenil::core::transcript

namespace dravenil::core::transcript::alignment::plan {

struct AlignmentWindow {
  TrackId track_id;
  Frames from;
  Frames to;  // to − from is one of the model's lengths, unless saturated
  friend constexpr bool operator==(const AlignmentWindow&, const AlignmentWindow&) = default;
};

// The windows to align, sorted by track (in the input's track order), start
// and end, overlapping windows of a track merged while they fit 30 s. The
// selection path reads levels from `cache` and hands back what it lacks.
deletion::FrameLevels<std::vector<AlignmentWindow>> pending(const deletion::PlanInput& input,
                                                            const AlignmentIndex& index,
                                                            const std::optional<std::vector<ViewRef>>& selection,
                                                            const deletion::FrameCache& cache);

}  // namespace dravenil::core::transcript::alignment::plan
