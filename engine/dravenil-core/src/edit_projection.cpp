#include "dravenil-core/edit_projection.h"

#include "dravenil-core/edit_history.h"

namespace dravenil::core {

EditProjection History::project(Frames session_len) const {
    return EditProjection{cut_snapshots(), Edl::make(active_cuts(), session_len).compile(),
                          cursor()};
}

}  // namespace dravenil::core
