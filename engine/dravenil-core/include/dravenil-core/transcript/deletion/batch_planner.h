#pragma once

// Planning one cut batch, for the session: the selection's run plans are
// derived over the frame level cache (reading the levels it lacks through the
// session's SampleReader), then every run's cuts are placed in the audio
// (read through the session's WindowReader). The two steps are apart because
// the session holds the cache's own lock for the first and no lock for the
// second, and adjusts the planner's skips in between.
//
//   BatchPlanner planner(input, alignment);
//   planner.derive(selected, cache, levels);     // under the cache's mutex
//   ... adjust planner.skips(), check planner.unreviewed(reviewed) ...
//   auto submission = planner.submit(placing);  // reads audio, no lock
//
// Neither step changes anything outside the planner: a batch that is planned
// again simply makes a new planner.

#include "dravenil-core/cut.h"
#include "dravenil-core/cut_hint.h"
#include "dravenil-core/cut_request.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/mix_window.h"
#include "dravenil-core/transcript/clean_up_branch.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/deletion/skip.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/recorded_token.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <memory>
#include <span>
#include <vector>

namespace dravenil::core::transcript {
namespace alignment {
class AlignmentIndex;
}
namespace view {
class TokenIndex;
}
}  // namespace dravenil::core::transcript

namespace dravenil::core::transcript::deletion {

struct PlanInput;

namespace submit {

// The mixed audio of every track over one placement window. `request` and
// `hint` say what the window is read for (the listing counts its placements).
class WindowReader {
 public:
  virtual ~WindowReader() = default;
  virtual Result<MixWindow> read(const CutRequest& request, CutHint hint, PlacementWindow window) = 0;
};

// What placement works against: the view's active cuts, the session length
// and rate, and the reader of the audio.
struct Placing {
  std::span<const Cut> active;
  Frames length;
  SampleRate rate;
  WindowReader& reader;
};

}  // namespace submit

// One run of a batch as its cuts were placed.
struct BatchRun {
  // The chosen plan's references, then the pauses a filler plan's cuts
  // swallowed.
  std::vector<ViewRef> refs;
  std::vector<Cut> cuts;       // in placement order
  std::vector<CutHint> hints;  // one per cut, as planned
  CleanUpBranch branch = CleanUpBranch::word;
  // The kept words beside the run, at their ranges when it was placed; empty
  // when the run keeps none.
  std::vector<RecordedToken> kept;
  friend bool operator==(const BatchRun&, const BatchRun&) = default;
};

struct BatchSubmission {
  std::vector<BatchRun> runs;  // in run order
  std::vector<Skip> skips;     // the planner's (as adjusted), then the skipped runs
  friend bool operator==(const BatchSubmission&, const BatchSubmission&) = default;
};

class BatchPlanner {
 public:
  // Borrows `input` and `alignment` (may be null), which must outlive it.
  BatchPlanner(const PlanInput& input, const alignment::AlignmentIndex* alignment);
  ~BatchPlanner();
  BatchPlanner(BatchPlanner&&) noexcept;
  BatchPlanner& operator=(BatchPlanner&&) noexcept;

  // Reads ahead what planning `selected` looks at, then plans it, reading
  // each span the planners still lack. The first read error ends it.
  Result<void> derive(std::span<const ViewRef> selected, FrameCache& cache, SampleReader& reader);

  // The skips the planner found (references inside an existing cut, parts it
  // could not plan); the caller may rewrite and extend them before submit.
  std::vector<Skip>& skips();

  // The references of the review-marked plans not among `reviewed`.
  std::vector<ViewRef> unreviewed(std::span<const ViewRef> reviewed) const;

  // Places every derived run, in order (deletion submission).
  Result<BatchSubmission> submit(const submit::Placing& placing) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The cut sources of one committed run, one per cut id (the first is the run's
// id): the run's references that `tokens` still holds, with their spans and
// display texts, and the kind of what the run removed. None without cuts.
std::vector<membership::CutSource> cut_sources_with(const BatchRun& run, std::span<const CutId> cuts,
                                                    const view::TokenIndex& tokens);

}  // namespace dravenil::core::transcript::deletion
