#include "dravenil-core/edit_projection.h"

#include "dravenil-core/edit_history.h"
#include "dravenil-core/session_snapshot.h"

namespace dravenil::core {

EditProjection History::project(Frames session_len) const {
  EditProjection projection;
  projection.cuts = cut_snapshots();
  projection.playlist = edl::Edl::make(active_cuts(), session_len).compile();
  projection.timeline = std::make_shared<const edl::Timeline>(edl::Timeline::make(projection.playlist.ranges));
  projection.cursor = cursor();
  return projection;
}

void EditProjection::fill(SessionSnapshot& snapshot) const& {
  snapshot.cuts = cuts;
  snapshot.cursor = cursor;
  snapshot.out_len = playlist.output_length;
}

void EditProjection::fill(SessionSnapshot& snapshot) && {
  snapshot.cuts = std::move(cuts);
  snapshot.cursor = cursor;
  snapshot.out_len = playlist.output_length;
}

}  // namespace dravenil::core
