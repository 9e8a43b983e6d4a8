#pragma once

// A run of filler words that can be removed as one cut, with what was
// measured around it, and the analysis that splits a filler-only part into
// such runs wherever untranscribed speech sits between two fillers.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/units.h"
#include "transcript/deletion/part.h"
#include "transcript/deletion/table.h"
#include "transcript/deletion/voiced.h"

#include <optional>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct FillerRun {
  Part pieces;
  std::optional<FrameSpan> leading_pause;
  std::optional<FrameSpan> trailing_pause;
  std::optional<Frames> previous_word_end;
  std::optional<Frames> next_word_start;
  Silence silence;
  // Every voiced segment of the analysis window, in order.
  std::vector<FrameSpan> voiced;
  // The lexical extent and the gap limits of the window.
  Frames start;
  Frames end;
  Frames gap_from;
  Frames gap_to;
  // Where the run's sound begins and ends: the voice measured over the
  // fillers, or the lexical edge where the voice runs on past the window
  // (or where none was measured).
  Frames from;
  Frames to;
  // How far the run's cut may reach; narrowed only where untranscribed
  // speech split the part.
  Frames lower;
  Frames upper;
  bool from_at_start = false;
  bool to_at_end = false;
  // No voiced segment covered the fillers.
  bool unvoiced = false;
};

namespace analysis {

// A voiced segment counts against a filler or a gap between fillers when
// they share at least this many grid frames (60 ms).
inline constexpr std::uint64_t split_frames = 6;

// The filler runs of a part whose words are all fillers (the caller checks),
// in order. Voice that no token covers, lying between two fillers and apart
// from both, splits the part there: the runs before end at the voice and
// the runs after begin past it.
FrameLevels<std::vector<FillerRun>> analyse(const Table& table, const FrameCache& cache, Part pieces,
                                            const PositionSet& excluded);

}  // namespace analysis
}  // namespace dravenil::core::transcript::deletion
