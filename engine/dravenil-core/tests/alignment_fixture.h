#pragma once

// Transcript tokens for the alignment tests: engine words of one or more
// tracks, inserted words and pauses, written one per line.

#include "dravenil-core/token.h"
#include "dravenil-core/uuid.h"

#include <cstdint>
#include <string>

namespace dravenil::core::testing {

inline TranscriptId transcript_id(std::uint8_t i) {
  Uuid::Bytes bytes{};
  bytes[0] = 0x7C;
  bytes[15] = i;
  return TranscriptId(Uuid(bytes));
}

inline TrackId track_of(std::uint8_t i) {
  Uuid::Bytes bytes{};
  bytes[0] = 0x7A;
  bytes[15] = i;
  return TrackId(Uuid(bytes));
}

inline TokenRef engine_ref(std::uint8_t transcript, std::uint32_t index) {
  return TokenRef::engine(transcript_id(transcript), index);
}

// An engine word of transcript `transcript` (on track `track`, same number).
inline Token word(std::uint8_t track, std::uint32_t index, std::uint64_t start, std::uint64_t end,
                  std::string text = "word", std::uint32_t word_count = 1) {
  Token t;
  t.ref = engine_ref(track, index);
  t.track = track_of(track);
  t.kind = TokenKind::word;
  t.text = text;
  t.display_text = std::move(text);
  t.word_count = word_count;
  t.start = Frames{start};
  t.end = Frames{end};
  return t;
}

inline Token inserted(std::uint8_t track, std::uint64_t edit, std::uint64_t start, std::uint64_t end) {
  Token t = word(track, 0, start, end, "typed");
  t.ref = TokenRef::inserted(EditId{edit});
  t.inserted = true;
  return t;
}

inline Token pause(std::uint64_t start, std::uint64_t end) {
  Token t;
  t.ref = PauseRef{Frames{start}, Frames{end}};
  t.kind = TokenKind::pause;
  t.start = Frames{start};
  t.end = Frames{end};
  return t;
}

}  // namespace dravenil::core::testing
