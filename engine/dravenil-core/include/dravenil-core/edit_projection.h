#pragma once

// What the edit history shows of itself: the active cuts as snapshots, the
// playlist their cut list compiles into with its time line, and the undo
// state.

#include "dravenil-core/cursor.h"
#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/edl/edl.h"
#include "dravenil-core/edl/timeline.h"

#include <memory>
#include <vector>

namespace dravenil::core {

struct SessionSnapshot;

struct EditProjection {
  std::vector<CutSnapshot> cuts;
  edl::Playlist playlist;
  // The playlist's kept ranges laid end to end, made once and shared by every
  // reader of this projection (the epoch view, the snapshot, the tallies).
  std::shared_ptr<const edl::Timeline> timeline = std::make_shared<const edl::Timeline>();
  Cursor cursor;

  // Writes the snapshot's cuts, cursor and output length; the second form
  // hands the cuts over instead of copying them.
  void fill(SessionSnapshot& snapshot) const&;
  void fill(SessionSnapshot& snapshot) &&;

  // The time line follows from the playlist, so it is not compared.
  friend bool operator==(const EditProjection& a, const EditProjection& b) {
    return a.cuts == b.cuts && a.playlist == b.playlist && a.cursor == b.cursor;
  }
};

}  // namespace dravenil::core
