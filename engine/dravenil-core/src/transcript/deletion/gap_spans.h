#pragma once

// The audio that planning a deletion looks at around each selected word,
// read into the frame cache before planning so that the planners rarely stop
// for levels they lack.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/units.h"
#include "transcript/deletion/table.h"

#include <cstddef>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

// One span per position whose token no active cut holds, in the order of
// `positions`: from the previous kept word's end (or `pad` before the word
// when that is earlier) to the next kept word's start (or `pad` after it when
// that is later), neighbours skipping the `selected` positions; never into an
// active cut or its fade, never past `total`, and always over the word itself.
// Without a kept neighbour a side reaches the start or the end of the audio.
std::vector<FrameSpan> gap_spans(std::span<const std::size_t> positions, const Table& table,
                                 const PositionSet& selected, Frames pad, Frames total);

}  // namespace dravenil::core::transcript::deletion
