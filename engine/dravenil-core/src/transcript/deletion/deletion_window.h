#pragma once

// What lies around one selected stretch before it is cut: the kept words on
// either side, how far a cut may reach before it meets them or an already
// placed cut, and where the audio around the stretch carries voice.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/units.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"
#include "transcript/deletion/voiced.h"

#include <optional>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct PlanInput;

// From the smallest `from` to the largest `to` of the shape's words and
// fillers; (0, 0) without any.
FrameSpan lexical_extent(const Shape& shape);

// The reference levels of speech over `extent`: the loudest levels of its
// frames, each track heard in it measured there, the others at their known
// level.
FrameLevels<References> speech_references(const Table& table, const FrameCache& cache, FrameSpan extent);

namespace analysis {

// The room between the neighbouring kept words and the placed cuts (with
// their fades) around [from, to). Nothing orders the two; callers clamp.
FrameSpan gap_limits(const PlanInput& input, Frames from, Frames to, std::optional<Frames> previous_word_end,
                     std::optional<Frames> next_word_start);

// The analysis window of one part.
struct Window {
  std::optional<Frames> previous_word_end;
  std::optional<Frames> next_word_start;
  // Judged against the levels of the tracks heard in the part; the part's
  // inner pauses count as silent whatever their level.
  Silence silence;
  // The voiced segments of the search range: the part widened by 150 ms on
  // each side, within the gap limits.
  std::vector<Segment> segments;
  // The lexical extent.
  Frames start;
  Frames end;
  // The gap limits.
  Frames gap_from;
  Frames gap_to;

  // The neighbours skip the `excluded` positions (the selection).
  static FrameLevels<Window> make(const Table& table, const FrameCache& cache, const Shape& shape,
                                  const PositionSet& excluded);
};

}  // namespace analysis
}  // namespace dravenil::core::transcript::deletion
