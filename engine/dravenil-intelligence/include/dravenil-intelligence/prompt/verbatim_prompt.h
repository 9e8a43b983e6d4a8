#pragma once

// The verbatim prompts and the detection of their echoes.
//
// For English, French and German whisper.cpp is given an initial prompt in the
// style the transcript should keep: an instruction sentence, then an example
// utterance full of fillers, repeats and false starts. whisper.cpp sometimes
// writes that example back instead of transcribing; echo_words finds such
// words so the job can drop them. Words are compared in their normalised form
// (no punctuation, lower case, NFC):
//   - eight recognised words in a row equal to eight words in a row of the
//     example are an echo wherever they lie in time (with the words between
//     them that normalise to nothing);
//   - five in a row are an echo only when squeezed into at most 1 ms, as
//     whisper.cpp places a hallucinated run; five real words of speech that
//     happen to match keep their place.

#include "dravenil-core/transcript/words/engine_words.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::intelligence::prompt {

// The prompt for a whisper language code; only "en", "fr" and "de" have one.
std::optional<std::string_view> verbatim_prompt(std::string_view code);

// Punctuation (that is not also a letter or digit) removed, every character
// in its full lower-case form, NFC; none when nothing is left.
// "I-" → "i", "Ähm," → "ähm", "…" → none.
std::optional<std::string> normalize(std::string_view text);

// One flag per word (true: the word echoes the prompt's example), or an empty
// list when the code has no prompt.
std::vector<bool> echo_words(std::string_view code, std::span<const core::transcript::words::EngineWord> words);

}  // namespace dravenil::intelligence::prompt
