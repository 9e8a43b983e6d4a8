#pragma once

// The aligner's raw answers screened and converted into frame placements.
// Both steps first validate the whole answer against the anchors and
// refuse it at the first problem: nothing is accepted or converted from an
// answer that is partly malformed.

#include "dravenil-core/alignment_words.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::alignment {

// Why an answer was refused, and the index of the word it names. For a
// count mismatch the index is the number of raw words received (capped at
// the largest 32-bit value).
struct WordListError {
  WordListCode code = WordListCode::count_mismatch;
  std::uint32_t index = 0;

  // The engine's error: "invalid word list: word {index} is refused ({code})".
  EngineError engine_error() const { return EngineError::InvalidWordList{index, code}; }

  friend bool operator==(const WordListError&, const WordListError&) = default;
};

template <class T>
using WordListResult = std::expected<T, WordListError>;

}  // namespace dravenil::core::transcript::alignment

namespace dravenil::core::transcript::alignment::conversion {

// One flag per raw word: whether the strict screen accepts it.
WordListResult<std::vector<bool>> screen(const ScreenLimits& limits, std::span<const Anchor> anchors,
                                         std::span<const RawWord> raw);

// One converted word per raw word, in order. Accepted words are shifted by
// the language row, overlapping neighbours of one aligner pass meet at their
// midpoint, and the seconds become frames of a track of `track_length`
// frames at `rate`. With `with_kept`, words the screen refused may still get
// a looser fallback placement. Also refuses a time beyond the track's end.
WordListResult<std::vector<ConvertedWord>> convert(const ScreenLimits& limits, const profile::Row& row,
                                                   std::span<const Anchor> anchors, std::span<const RawWord> raw,
                                                   SampleRate rate, Frames track_length, bool with_kept);

}  // namespace dravenil::core::transcript::alignment::conversion

namespace dravenil::core::transcript::alignment::kept {

// The fallback placement of the refused word at `at` of `raw`, or nothing.
std::optional<WordSpan> kept(const ScreenLimits& limits, const profile::Row& row, const Anchor& anchor,
                             std::span<const RawWord> raw, std::size_t at, SampleRate rate, Frames track_length);

}  // namespace dravenil::core::transcript::alignment::kept
