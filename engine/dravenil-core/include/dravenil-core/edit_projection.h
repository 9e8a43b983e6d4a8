#pragma once

// What the edit history shows of itself: the active cuts as snapshots, the
// playlist their cut list compiles into, and the undo state.

#include "dravenil-core/cursor.h"
#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/edl/edl.h"

#include <vector>

namespace dravenil::core {

struct SessionSnapshot;

struct EditProjection {
  std::vector<CutSnapshot> cuts;
  edl::Playlist playlist;
  Cursor cursor;

  // Writes the snapshot's cuts, cursor and output length.
  void fill(SessionSnapshot& snapshot) const;

  friend bool operator==(const EditProjection&, const EditProjection&) = default;
};

}  // namespace dravenil::core
