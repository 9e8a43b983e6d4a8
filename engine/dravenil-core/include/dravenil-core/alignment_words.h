#pragma once

// What passes between the engine and the forced aligner for one job: the
// words it is asked to align (anchors), its raw answer per word, and the
// engine's conversion of that answer into frame placements.

#include "dravenil-core/transcript/alignment/alignment_spelling.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {

// The frames [start, end) a word takes on its track.
struct WordSpan {
  Frames start;
  Frames end;
  friend constexpr auto operator<=>(const WordSpan&, const WordSpan&) = default;
};

// One word to align.
struct Anchor {
  std::uint32_t index = 0;  // the word's position in the job's list, from 0
  std::string text;         // the word's display text
  double start_s = 0.0;     // transcribed start and end, in seconds
  double end_s = 0.0;
  // One entry per white-space separated piece of the text; empty where the
  // piece cannot be spelled.
  std::vector<std::optional<transcript::alignment::Spelling>> spellings;

  friend bool operator==(const Anchor&, const Anchor&) = default;
};

// The aligner's input for one job.
struct AlignmentWords {
  std::uint16_t blank = transcript::alignment::vocabulary::blank;
  std::uint16_t separator = transcript::alignment::vocabulary::separator;
  std::vector<Anchor> anchors;

  friend bool operator==(const AlignmentWords&, const AlignmentWords&) = default;
};

// The aligner's answer for one anchor.
struct RawWord {
  std::uint32_t index = 0;        // the anchor's index
  std::optional<double> start_s;  // both absent when the word was not aligned
  std::optional<double> end_s;
  // The aligner's decoding pass; neighbours are only smoothed within one.
  std::uint32_t pass = 0;

  friend bool operator==(const RawWord&, const RawWord&) = default;
};

// The engine's placement of one word. A word never has both: `kept` is the
// looser fallback of a word the strict screen refused.
struct ConvertedWord {
  std::optional<WordSpan> placed;
  std::optional<WordSpan> kept;
  std::uint32_t index = 0;

  friend bool operator==(const ConvertedWord&, const ConvertedWord&) = default;
};

}  // namespace dravenil::core
