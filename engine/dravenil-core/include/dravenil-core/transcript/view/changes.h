#pragma once

// The answer to a reader asking what changed in the transcript view since a
// revision it holds.

#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript_ref.h"

namespace dravenil::core::transcript::view {

struct Changes {
  std::vector<Token> changed;    // new or changed tokens, in view order
  std::vector<ViewRef> removed;  // references gone since, in ViewRef order
  Revision revision;             // the view's current revision
  // The lists cannot bring the reader up to date: it must reload the view.
  bool full = false;

  friend bool operator==(const Changes&, const Changes&) = default;
};

}  // namespace dravenil::core::transcript::view
