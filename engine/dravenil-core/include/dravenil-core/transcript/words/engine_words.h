#pragma once

// Intake of a speech engine's words. Before a track's transcript is stored,
// every word is checked and converted: times in seconds become sample frames,
// a bad word refuses the whole list with its position and reason (nothing is
// stored partly), confidences are clamped into [0, 1], the words are put in
// time order and no word runs on into the next one.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"
#include "dravenil-core/word.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dravenil::core::transcript::words {

// A word as a speech engine delivers it.
struct EngineWord {
  std::string text;
  double start = 0.0;  // seconds
  double end = 0.0;    // seconds
  std::optional<float> confidence;

  friend bool operator==(const EngineWord&, const EngineWord&) = default;
};

// The word's [start, end) in frames at `rate` within a track of `limit`
// frames, at least one frame long; or why it is refused.
std::variant<std::pair<Frames, Frames>, WordListCode> check_word(const EngineWord& word, SampleRate rate, Frames limit);

// Nothing for an acceptable text; empty_text when only white space is left
// after trimming, control_character for a character below U+0020 or in
// U+007F..U+009F anywhere in it.
std::optional<WordListCode> check_text(std::string_view text);

// None for a value that is not finite; others clamped into [0, 1].
std::optional<Confidence> stored_confidence(float value);

// The stored words of an engine's word list, sorted stably by start, each
// ending no later than the next word starts (but at least one frame long).
// The first refused word fails the list with InvalidWordList naming its
// position in `words`.
Result<std::vector<Word>> words_from_engine(std::span<const EngineWord> words, SampleRate rate, Frames limit);

// The conversion the session uses when it stores a transcription job's
// words: as words_from_engine, then the words whose keep flag is false are
// left out (a word past the end of `keep` is kept). Dropped words still take
// part in ordering and clipping, so a dropped word cuts the word before it
// short exactly as it would have if kept.
Result<std::vector<Word>> words_from_engine_retaining(std::span<const EngineWord> words, SampleRate rate, Frames limit,
                                                      const std::vector<bool>& keep = {});

// A word whose frames are already known (a guarded recognition maps its times
// back onto the track itself).
struct FramedWord {
  EngineWord word;
  Frames start;
  Frames end;
};

// As words_from_engine_retaining for words placed in frames already: a range
// that is empty, inverted or ends past `limit` fails with past_track_end,
// then the text checks apply; the range is kept as it is.
Result<std::vector<Word>> words_from_source_frames(std::span<const FramedWord> words, Frames limit,
                                                   const std::vector<bool>& keep = {});

}  // namespace dravenil::core::transcript::words
