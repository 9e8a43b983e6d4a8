#pragma once

// The words a cut run kept beside it when it was placed, with their aligned
// ranges then. The run's cuts never claim such a word by plain overlap; the
// word is judged at its recorded range instead.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/recorded_token.h"

#include <vector>

namespace dravenil::core::transcript::membership {

struct KeptSource {
  std::vector<RecordedToken> tokens;
  CutId run;  // the run that recorded them

  friend bool operator==(const KeptSource&, const KeptSource&) = default;
};

}  // namespace dravenil::core::transcript::membership
