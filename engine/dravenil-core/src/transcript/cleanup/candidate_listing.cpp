#include "dravenil-core/transcript/cleanup/candidate_listing.h"

#include "dravenil-core/transcript/deletion/batch_planner.h"
#include "dravenil-core/try.h"
#include "transcript/cleanup/clean_up_candidates.h"
#include "transcript/deletion/ownership.h"
#include "transcript/deletion/submit.h"

#include <utility>
#include <variant>
#include <vector>

namespace dravenil::core::transcript::cleanup {
namespace {

// Places a run's cuts against the view's active cuts. A run whose cut cannot
// be requested is skipped, so it lands nothing and takes no pause with it.
class ListingPlacer final : public deletion::CutPlacer {
 public:
  explicit ListingPlacer(const deletion::submit::Placing& placing) : placing_(placing) {}

  Result<std::vector<deletion::PlacedCut>> place_cuts(const deletion::RunPlan& plan) override {
    deletion::submit::Placement placed = DRAVENIL_TRY(deletion::submit::place_cuts(placing_, plan.cuts, {}));
    if (auto* cuts = std::get_if<std::vector<deletion::PlacedCut>>(&placed)) return std::move(*cuts);
    return std::vector<deletion::PlacedCut>{};
  }

 private:
  const deletion::submit::Placing& placing_;
};

}  // namespace

deletion::FrameLevels<Result<Candidates>> list_candidates(const deletion::PlanInput& input,
                                                          const deletion::FrameCache& cache,
                                                          const std::optional<std::vector<ViewRef>>& included,
                                                          const StopTest& stop,
                                                          const deletion::submit::Placing& placing,
                                                          const alignment::AlignmentIndex* alignment) {
  ListingPlacer placer(placing);
  return clean_up_candidates_stoppable(input, cache, included, stop, placer, alignment);
}

}  // namespace dravenil::core::transcript::cleanup
