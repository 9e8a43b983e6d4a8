#pragma once

// Level questions about words on the 10 ms grid: the speech level of a set of
// spans, and the trimming of a word's timing to where its audio is.

#include "dravenil-core/frame_grid.h"

#include <cstdint>
#include <optional>
#include <span>

namespace dravenil::core {

// The loudest frame level over the frames of every span; none for no spans.
// A span with no frames (empty, or past the track's end) contributes 0.0.
std::optional<float> speech_level(const FrameGrid& grid, const FrameRms& levels, std::span<const SampleSpan> spans);

// The timing of a word as word trimming edits it, in samples.
struct WordEdges {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool untrimmed = false;  // set when the word's timing could not be trimmed

  friend bool operator==(const WordEdges&, const WordEdges&) = default;
};

struct TrimOutcome {
  enum class Kind { needs_levels, trimmed, unchanged, untrimmed };
  Kind kind = Kind::unchanged;
  // For needs_levels: the samples to read, measure and add before calling again.
  SampleSpan needed;

  friend bool operator==(const TrimOutcome&, const TrimOutcome&) = default;
};

// Tightens the word to where its audio rises above max(0.05 × its own peak
// frame, 0.001): a quiet lead or tail of at least 6 frames (60 ms) is cut
// off at a frame boundary; shorter ones are kept, being within the timing
// error of speech recognition. A word that is empty, wholly quiet or would
// vanish is marked untrimmed and keeps its times.
TrimOutcome trim_word(const FrameGrid& grid, const FrameRms& levels, WordEdges& word);

}  // namespace dravenil::core
