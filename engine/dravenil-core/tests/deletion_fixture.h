#pragma once

// A small transcript for the deletion planning tests: tokens written as
// (kind, start, end[, track]) rows, with the active cuts and the cut tokens.

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-testing/ids.h"
#include "frame_values.h"
#include "transcript/deletion/piece.h"
#include "transcript/deletion/table.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace dravenil::core::testing {

struct Row {
  TokenKind kind;
  std::uint64_t start;
  std::uint64_t end;
  std::optional<std::size_t> track = 0;
};

inline constexpr TokenKind W = TokenKind::word;
inline constexpr TokenKind F = TokenKind::filler;
inline constexpr TokenKind P = TokenKind::pause;
inline constexpr TokenKind S = TokenKind::sound;

inline TrackId track_id(std::size_t i) {
  Uuid::Bytes bytes{};
  bytes[0] = 0x70;
  bytes[15] = static_cast<std::uint8_t>(i + 1);
  return TrackId(Uuid(bytes));
}

using dravenil::test::cut_id;

inline TranscriptId plan_transcript() {
  Uuid::Bytes bytes{};
  bytes[0] = 0x7A;
  return TranscriptId(Uuid(bytes));
}

// The view reference the fixture gives the token at `position`.
inline ViewRef ref_at(const transcript::deletion::PlanInput& input, std::size_t position) {
  return input.tokens[position].ref;
}

inline transcript::deletion::PlanInput make_input(const std::vector<Row>& rows, std::uint64_t length = 100000,
                                                  std::size_t track_count = 2) {
  transcript::deletion::PlanInput input;
  for (std::size_t i = 0; i < track_count; ++i) input.tracks.push_back(track_id(i));
  std::uint32_t index = 0;
  for (const Row& row : rows) {
    Token token;
    token.kind = row.kind;
    token.start = Frames{row.start};
    token.end = Frames{row.end};
    if (row.kind == W || row.kind == F) {
      token.ref = TokenRef::engine(plan_transcript(), index);
      if (row.track) token.track = track_id(*row.track);
    } else if (row.kind == P) {
      token.ref = PauseRef{token.start, token.end};
    } else {
      token.ref = SoundRef{token.start, token.end};
    }
    ++index;
    input.tokens.push_back(std::move(token));
  }
  input.length = Frames{length};
  input.natural_gap = Frames{200};
  input.rate = SampleRate{48000};
  return input;
}

inline transcript::deletion::PlanInput make_input(std::initializer_list<Row> rows, std::uint64_t length = 100000,
                                                  std::size_t track_count = 2) {
  return make_input(std::vector<Row>(rows), length, track_count);
}

// Marks the token at `position` as held by the active cut `id`.
inline void hold(transcript::deletion::PlanInput& input, std::size_t position, CutId id) {
  input.cut_of_ref.emplace(input.tokens[position].ref, id);
}

inline transcript::deletion::Piece piece(std::size_t position, std::uint64_t from, std::uint64_t to) {
  return transcript::deletion::Piece{position, Frames{from}, Frames{to}};
}

}  // namespace dravenil::core::testing
