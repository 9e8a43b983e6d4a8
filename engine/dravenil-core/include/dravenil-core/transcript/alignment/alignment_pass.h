#pragma once

// A stored forced-alignment pass as the engine reads it back: which track
// and transcript it aligned, with which profile, and one row per word with
// the word's placement and the validity basis it was made under.

#include "dravenil-core/alignment_words.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"
#include "dravenil-core/transcript_ref.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravenil::core::transcript::alignment {

// What a pass aligned: the whole track or one window of it. Stored by name.
enum class PassKind : std::uint8_t { whole, window };
}  // namespace dravenil::core::transcript::alignment

namespace dravenil::core {
template <>
struct EnumNames<transcript::alignment::PassKind> {
  static constexpr std::array<std::string_view, 2> names{"whole", "window"};
};
}  // namespace dravenil::core

namespace dravenil::core::transcript::alignment {

// One word of a pass, placed or not (a row of the aligned words table).
struct AlignmentRow {
  TokenRef token_key;
  std::uint32_t word_count = 0;
  std::optional<BasisWord> prev;
  std::optional<BasisWord> next;
  std::optional<WordSpan> placed;
  // The looser fallback of a word the strict screen refused; never beside
  // `placed`.
  std::optional<WordSpan> kept;

  // The row of a word aligned under `basis`.
  static AlignmentRow of(const ValidityBasis& basis, const ConvertedWord& word);
  // The basis the word was aligned under.
  ValidityBasis basis() const { return {BasisWord{token_key, word_count}, prev, next}; }

  friend bool operator==(const AlignmentRow&, const AlignmentRow&) = default;
};

struct AlignmentPass {
  std::string profile;
  std::vector<AlignmentRow> words;
  TrackId track_id;
  TranscriptId transcript_id;
  std::uint64_t created_seq = 0;  // later passes have larger numbers
  PassKind kind = PassKind::whole;

  friend bool operator==(const AlignmentPass&, const AlignmentPass&) = default;
};

// Which pass of a track to trust.
struct PassChoice {
  std::uint64_t created_seq = 0;
  PassKind kind = PassKind::whole;
  friend bool operator==(const PassChoice&, const PassChoice&) = default;
};

}  // namespace dravenil::core::transcript::alignment
