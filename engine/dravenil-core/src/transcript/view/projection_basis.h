#pragma once

// What a transcript projection was made from and how, kept beside it so that
// a change of the overlay edits that leaves every token in its place can be
// patched into the projection's tokens instead of projecting every word again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/view/draft.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-core/units.h"
#include "transcript/view/filler_kinds.h"
#include "transcript/view/word_edits.h"

namespace dravenil::core::transcript::view {

class ProjectionBasis {
 public:
  // Per input track, in input order.
  std::vector<TrackTranscript> tracks;         // without their words
  std::vector<std::vector<Draft>> recognised;  // the recognised drafts, no edits applied
  std::vector<lexicon::Lexicon> lexicons;
  std::vector<FillerKinds> kinds;                   // of the drafts with the edits applied
  std::vector<std::vector<std::size_t>> positions;  // each recognised draft's place among the tokens

  std::vector<ParticipantId> retired;
  std::vector<Frames> boundaries;  // pause and sound starts, ascending
  std::uint32_t rate = 0;
  WordEdits edits;  // the edits the tokens show
};

}  // namespace dravenil::core::transcript::view
