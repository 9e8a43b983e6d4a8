#pragma once

// The entry of deletion planning for callers that want run plans only: a
// selection of view references becomes the run plans of the group planner,
// either for the whole selection (the cut batch) or for the runs around one
// focused token (the clean-up listing). Both read levels from the frame level
// cache and hand back the frames it lacks, which the caller's fill loop reads
// before calling again.

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript_ref.h"
#include "transcript/deletion/deletion_plan.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/table.h"

#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

// The run plans of a selection, and one skip per part that holds a skipped
// position or a token an active cut already holds.
using Derivation = plan::Runs;

class Deriver {
 public:
  // Borrows `input`, which must outlive the deriver.
  static Deriver make(const PlanInput& input) { return Deriver(Table::make(input)); }

  // The table the plans are made over; callers set its alignment index.
  Table& table() { return table_; }
  const Table& table() const { return table_; }

  // Plans the whole selection. References the table does not know are left
  // out of both sets.
  FrameLevels<Derivation> derive(std::span<const ViewRef> selected, std::span<const ViewRef> skipped,
                                 const FrameCache& cache) const;

  // The run plans that remove `focus`, planned over the sequence of the
  // selection that holds it and its neighbouring sequences only; empty when
  // the focus is not selected.
  FrameLevels<std::vector<RunPlan>> derive_around(std::span<const ViewRef> selected, const ViewRef& focus,
                                                  const FrameCache& cache) const;

 private:
  explicit Deriver(Table table) : table_(std::move(table)) {}

  Table table_;
};

}  // namespace dravenil::core::transcript::deletion
