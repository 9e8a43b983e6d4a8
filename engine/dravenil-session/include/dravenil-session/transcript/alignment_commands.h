#pragma once

// The forced-alignment commands. The aligner runs in the application: it
// begins a job for a whole track or a window of it, fetches the words to align,
// reads the audio, screens candidate times, and stores the aligned words as a
// pass (or reports a failure). Begin and store keep their results under their
// request ids. Words, screening, source, reading, progress and cancel take
// only the alignment table's lock, never the core lock.

#include <cstdint>

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/alignment/alignment_planning.h"

namespace dravenil::session::transcript {

// A stretch of one track that still needs aligning.
using core::transcript::alignment::plan::AlignmentWindow;

// What the aligner is told about a live job's audio: the frames [first, end)
// of the track at the session rate.
struct AlignmentJobSource {
  core::TrackId track;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::uint32_t rate = 0;
  friend bool operator==(const AlignmentJobSource&, const AlignmentJobSource&) = default;
};

// A candidate time of the word `index` of the job's list, in seconds.
struct ScreenWord {
  std::uint32_t index = 0;
  double start_s = 0.0;
  double end_s = 0.0;
};

}  // namespace dravenil::session::transcript
