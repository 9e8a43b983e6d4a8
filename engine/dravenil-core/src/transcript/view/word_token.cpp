#include "transcript/view/word_token.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "dravenil-core/text.h"
#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"
#include "dravenil-core/transcript/view/transcript_projection.h"

namespace dravenil::core::transcript::view {

Token word_token(const Draft& draft, const TrackTranscript& track, TokenKind kind,
                 std::span<const ParticipantId> retired) {
  const auto clamp_u32 = [](std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
  };
  const std::string& shown = draft.current_text();
  Token token;
  token.ref = draft.token_ref;
  token.track = track.track;
  token.kind = kind;
  token.text = draft.text;
  token.display_text = shown + draft.suffix;
  token.own_text_bytes = clamp_u32(shown.size());
  token.own_text_utf16 = clamp_u32(text::utf16_length(shown));
  token.word_count = lexicon::word_count(token.display_text);
  token.corrected = draft.correction.has_value();
  token.inserted = draft.token_ref.as_inserted() != nullptr;
  token.start = draft.start;
  token.end = draft.end;
  token.confidence = draft.confidence;
  token.speaker = attribute({draft.start, draft.end, retired, draft.speaker_override, track.binding, draft.inserted},
                            track.speaker_runs ? &*track.speaker_runs : nullptr);
  return token;
}

}  // namespace dravenil::core::transcript::view
