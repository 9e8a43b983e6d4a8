#pragma once

// The run planners: how one selected stretch becomes run plans. A part with
// words or fillers becomes a word run (its edge pauses planned apart), a
// lone pause or sound a wordless run, and a filler run is planned from the
// silence measured around it, or from alignment where the words around it
// are aligned. Everything reads levels from the frame level cache and hands
// back the frames it lacks.

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "transcript/deletion/deletion_plan.h"
#include "transcript/deletion/filler_run.h"
#include "transcript/deletion/part.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/shared_span.h"
#include "transcript/deletion/table.h"

#include <vector>

namespace dravenil::core::transcript::deletion {
namespace runs {

// The plans of a part with words or fillers: its edge pauses as wordless
// runs (unless alignment keeps them inside), then the word run itself. The
// cut positions are the whole selection's; `lower` and `upper` bound an
// aligned placement.
FrameLevels<std::vector<RunPlan>> word_runs(const Table& table, const FrameCache& cache, const Part& part,
                                            const Shape& shape, bool all_fillers, const PositionSet& cut, Frames lower,
                                            Frames upper);

// One exact cut over a pause or a sound that leaves the natural gap in its
// place: half on each side, or all of it on the side facing the audio at
// either end of the programme.
RunPlan wordless_run(const Table& table, const Piece& piece);

// For each filler run, the midpoint limits of the kept pauses it shares with
// the runs before and after it.
std::vector<SharedSpan> shared_spans(const Table& table, const std::vector<FillerRun>& runs, const PositionSet& cut);

// The plan of a filler run: placed by alignment where it applies, else (or
// where alignment finds no room) from the measured gaps.
FrameLevels<RunPlan> filler_plan(const Table& table, const FrameCache& cache, const FillerRun& run,
                                 const SharedSpan& shared, const PositionSet& cut);

// The plan of a filler run from the silence measured around and inside it.
FrameLevels<RunPlan> legacy_filler_plan(const Table& table, const FrameCache& cache, const FillerRun& run,
                                        const SharedSpan& shared, const PositionSet& cut);

// A plan whose aligned placement found no room is planned from the
// measured gaps instead, keeping the aligned facts; any other plan comes
// back unchanged.
FrameLevels<RunPlan> no_room_fallback(const Table& table, const FrameCache& cache, const FillerRun& run,
                                      const SharedSpan& shared, const PositionSet& cut, RunPlan plan);

}  // namespace runs

// The planners of a deletion over one frame level cache, for plan::runs_of.
// They fail with the frames the cache lacks; the caller reads them and plans
// again.
class CachePlanners {
 public:
  using FillerRun = core::transcript::deletion::FillerRun;
  using SharedSpan = core::transcript::deletion::SharedSpan;
  using Failure = MissingFrames;

  explicit CachePlanners(const FrameCache& cache) : cache_(&cache) {}

  FrameLevels<std::vector<FillerRun>> analyse(const Table& table, const Part& part, const PositionSet& selected);
  FrameLevels<std::vector<RunPlan>> word_runs(const Table& table, const Part& part, const Shape& shape,
                                              bool all_fillers, const PositionSet& selected);
  RunPlan wordless_run(const Table& table, const Piece& piece);
  std::vector<SharedSpan> shared_spans(const Table& table, const std::vector<FillerRun>& runs,
                                       const PositionSet& selected);
  FrameLevels<RunPlan> filler_plan(const Table& table, const FillerRun& run, const SharedSpan& shared,
                                   const PositionSet& selected);

 private:
  const FrameCache* cache_;
};
static_assert(RunPlanners<CachePlanners>);

}  // namespace dravenil::core::transcript::deletion
