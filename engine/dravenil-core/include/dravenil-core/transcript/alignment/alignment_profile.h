#pragma once

// The aligner profiles the engine knows: the one it starts alignment with,
// the screening limits a job applies to the aligner's answers (chosen by
// the speech engine that made the track's transcript), and the per-language
// timing row that conversion and cut placement read.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/speech_ids.h"

#include <string>
#include <string_view>

namespace dravenil::core::transcript::alignment::profile {

// The one profile alignment may be started with.
inline constexpr std::string_view aligner = "omniasr-ctc-300m-pal4/ctc-viterbi-1";
// The screening profiles stored with a pass: the plain one screens words of
// apple transcripts, the late one words of whisper transcripts, whose
// timestamps trail the speech. The 2 s variant was written by earlier
// versions and is still trusted when read back.
inline constexpr std::string_view plain = aligner;
inline constexpr std::string_view late_3s = "omniasr-ctc-300m-pal4/ctc-viterbi-1+late-3s";
inline constexpr std::string_view late_2s = "omniasr-ctc-300m-pal4/ctc-viterbi-1+late-2s";

// Fails with UnknownProfile for any text but `aligner` (exact bytes).
Result<void> require_profile(std::string_view text);

// Whether a stored pass made with this profile may be trusted: one of the
// three screening profiles, exactly.
bool is_trusted(std::string_view text);

// The language subtag of a locale: the text up to its first "-" or "_",
// ASCII letters lower-cased ("en-US" → "en", "pt_BR" → "pt", "FR" → "fr").
std::string subtag(std::string_view locale);

// The timing row of a language, in seconds: the shifts added to every
// aligned start and end, and the hangovers kept clear before and after the
// words around a cut.
struct Row {
  double start_shift = 0.0;
  double end_shift = 0.0;
  double hangover_before = 0.0;
  double hangover_after = 0.0;
  friend bool operator==(const Row&, const Row&) = default;
};

// The row of a language subtag; one default row serves every language
// without its own ("en" included).
Row row(std::string_view subtag);

}  // namespace dravenil::core::transcript::alignment::profile

namespace dravenil::core::transcript::alignment {

// The limits one alignment job screens the aligner's answers with, in
// seconds, and the profile text its pass is stored under.
struct ScreenLimits {
  std::string_view profile;
  double lead = 0.0;      // how far before the transcribed start a word may begin
  double trail = 0.0;     // how far after the transcribed end it may end
  double longest = 0.0;   // the longest word accepted
  double shortest = 0.0;  // the shortest placement kept

  // The limits for a transcript made by `engine`.
  static ScreenLimits of(Engine engine);

  friend bool operator==(const ScreenLimits&, const ScreenLimits&) = default;
};

}  // namespace dravenil::core::transcript::alignment
