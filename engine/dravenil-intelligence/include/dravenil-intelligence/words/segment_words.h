#pragma once

// whisper.cpp's segments split into engine words. A segment is a piece of
// recognised text with its time span; its whitespace-separated pieces become
// words that tile that span in proportion to their length in characters, and
// share the segment's mean token probability as confidence. Punctuation stays
// with its word; control characters are removed; empty pieces disappear.
// Malformed times count as 0, an end before the start as the start.

#include "dravenil-core/transcript/words/engine_words.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dravenil::intelligence::words {

struct Segment {
  std::string text;
  std::optional<float> probability;
  double start = 0.0;  // seconds
  double end = 0.0;    // seconds
};

std::vector<core::transcript::words::EngineWord> segment_words(std::span<const Segment> segments);

}  // namespace dravenil::intelligence::words
