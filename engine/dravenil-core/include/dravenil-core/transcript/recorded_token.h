#pragma once

// Where a token lay when a cut placement recorded it: its reference with the
// start and end it had then, so that a later change of its timing can be
// recognised and the token judged where it was.

#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript {

struct RecordedToken {
  ViewRef ref{PauseRef{}};
  Frames start;
  Frames end;

  friend bool operator==(const RecordedToken&, const RecordedToken&) = default;
};

}  // namespace dravenil::core::transcript
