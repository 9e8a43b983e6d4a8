#include "dravenil-core/export/export_snapshot.h"

#include "dravenil-core/chapter_plan.h"
#include "dravenil-core/edl/timeline.h"

namespace dravenil::core {

ChapterPlan ExportSnapshot::chapter_plan() const {
  const Frames length = timeline ? timeline->output_length() : Frames{0};
  return core::chapter_plan(chapters, length, rate);
}

}  // namespace dravenil::core
