#pragma once

// The state of the cuts as of the history's cursor, and how one edit row
// changes it.

#include "dravenil-core/cut.h"
#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/ids.h"

#include <map>

namespace dravenil::core {

struct EditRow;

struct ActiveCut {
  Cut cut;
  // The row that last set the cut: its cut row or its latest nudge row.
  EditId edit_id;
  // The batch of the cut row; a nudge keeps it.
  RequestId batch_id;
  CutOrigin origin = CutOrigin::placed;

  friend bool operator==(const ActiveCut&, const ActiveCut&) = default;
};

// Ordered by the cut ids' bytes.
using ActiveCuts = std::map<CutId, ActiveCut>;

namespace replay {

// Applies `row` to `active`: a cut row makes its cut active (exact when its
// hint is exact, placed otherwise), a nudge moves an active cut's edges, a
// remove deactivates it; other kinds change nothing. False when the row does
// not fit the state: a cut row for a cut already active, a nudge or remove of
// a cut that is not active, or a cut id on the wrong kind of row.
bool apply(ActiveCuts& active, const EditRow& row);

}  // namespace replay
}  // namespace dravenil::core
