#pragma once

// The clean-up listing as the session runs it: the rows of every filler, long
// pause and untranscribed sound, the ticked ones and the time removing them
// saves. Levels come from the frame cache (the session fills what it lacks
// and asks again); the cuts that tell what each filler's removal takes with it
// are placed through the session's WindowReader, which reads the audio and
// may count or refuse each placement.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/frame_grid.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/clean_up_branch.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/deletion/review_reason.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core::transcript {
namespace alignment {
class AlignmentIndex;
}  // namespace alignment
namespace deletion {
struct PlanInput;
namespace submit {
struct Placing;
}  // namespace submit
}  // namespace deletion
}  // namespace dravenil::core::transcript

namespace dravenil::core::transcript::cleanup {

struct CandidateRow {
  Token token;
  // Display texts of up to three kept words or fillers on each side, in
  // reading order.
  std::vector<std::string> context_before;
  std::vector<std::string> context_after;
  // The time removing the candidate saves.
  Frames saved;
  // The branch of the run that removes it; none when no run does.
  CleanUpBranch branch = CleanUpBranch::none;
  std::optional<deletion::ReviewReason> review;
  // Kept words that removing it would take with it.
  std::vector<TokenRef> also_removes;
  // The token whose run removes this candidate along with it.
  std::optional<ViewRef> goes_with;

  friend bool operator==(const CandidateRow&, const CandidateRow&) = default;
};

struct Candidates {
  std::vector<CandidateRow> rows;  // one per candidate, in view order
  std::vector<ViewRef> included;   // the ticked candidates, in candidate order
  Frames total_saved;

  friend bool operator==(const Candidates&, const Candidates&) = default;
};

// Asked between steps; an error ends the listing with it.
using StopTest = std::function<Result<void>()>;

// The listing over `cache`, placing cuts with `placing` (against its active
// cuts only; a run whose cut cannot be requested lands nothing). Outer: the
// frames the cache lacks; inner: the stop test's, the reader's or the
// placement's error.
deletion::FrameLevels<Result<Candidates>> list_candidates(const deletion::PlanInput& input,
                                                          const deletion::FrameCache& cache,
                                                          const std::optional<std::vector<ViewRef>>& included,
                                                          const StopTest& stop,
                                                          const deletion::submit::Placing& placing,
                                                          const alignment::AlignmentIndex* alignment = nullptr);

// What listing the candidates reads ahead: the gaps around every candidate
// but the sounds.
std::vector<SampleSpan> candidate_read_spans(const deletion::PlanInput& input);

}  // namespace dravenil::core::transcript::cleanup
