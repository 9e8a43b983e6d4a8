#pragma once

// What the snapshot projection keeps between snapshots so that a command costs
// what it changed rather than a pass over the whole project. Derived only,
// never stored: each piece checks what it was made from before it is used and
// starts over when it cannot tell, so an empty memo only costs time.

#include "transcript/token_tallies.h"
#include "transcript/untrimmed_counts.h"

namespace dravenil::session::transcript::snapshot {

struct SnapshotMemo {
  TokenTallies tallies;
  UntrimmedCounts untrimmed;
};

}  // namespace dravenil::session::transcript::snapshot
