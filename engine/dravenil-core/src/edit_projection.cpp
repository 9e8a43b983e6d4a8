#include "dravenil-core/edit_projection.h"

#include "dravenil-core/edit_history.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::core {

EditProjection History::project(Frames session_len) const {
  return EditProjection{cut_snapshots(), edl::Edl::make(active_cuts(), session_len).compile(), cursor()};
}

void EditProjection::fill(SessionSnapshot& snapshot) const {
  snapshot.cuts = cuts;
  snapshot.cursor = cursor;
  snapshot.out_len = playlist.output_length;
}

}  // namespace dravenil::core
