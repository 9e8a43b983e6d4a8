#pragma once

// View references that a deletion leaves alone, with the reason reported to
// the user interface.

#include "dravenil-core/ids.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript_ref.h"

#include <vector>

namespace dravenil::core::transcript::deletion {

struct Skip {
  std::vector<ViewRef> refs;
  SkipCode reason;

  friend bool operator==(const Skip&, const Skip&) = default;
};

// References that changed since the view the selection was made in.
Skip stale_skip(std::vector<ViewRef> refs);

// A token that the active cut `cut` already holds.
Skip already_cut_skip(const ViewRef& ref, CutId cut);

}  // namespace dravenil::core::transcript::deletion
