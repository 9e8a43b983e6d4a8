#pragma once

// The deletion table: a positional index over one planning input, built
// once per planning pass. It borrows the input, which must outlive it.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/units.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dravenil::core::transcript::alignment {
class AlignmentIndex;
}  // namespace dravenil::core::transcript::alignment

namespace dravenil::core::transcript::deletion {

// A set of token positions (a selection, or the positions it excludes).
using PositionSet = std::unordered_set<std::size_t>;

struct Table {
  struct WordEnd {
    Frames end;
    std::size_t position = 0;
    friend constexpr auto operator<=>(const WordEnd&, const WordEnd&) = default;
  };

  // Per position: the index of the token's track in the input's tracks.
  std::vector<std::optional<std::size_t>> track_of;
  // One entry per kept word or filler, ascending by end, then position.
  std::vector<WordEnd> word_ends;
  // The positions of the kept words and fillers, ascending.
  std::vector<std::size_t> words;
  // Every token's reference mapped to its position.
  std::unordered_map<ViewRef, std::size_t> positions;
  const PlanInput* input = nullptr;
  // The longest token duration; bounds how far back a search for tokens
  // overlapping a span must start.
  Frames longest;
  // The project's alignment index, set by the caller when it has one.
  const alignment::AlignmentIndex* alignment = nullptr;

  static Table make(const PlanInput& input);

  const Token& token(std::size_t position) const { return input->tokens[position]; }
  std::optional<std::size_t> position(const ViewRef& ref) const;
  // The active cut that holds the token at `position` (inside the tokens).
  std::optional<CutId> cut_of(std::size_t position) const;

  // The kept word ending last at or before `at` (the later position among
  // equal ends), passing over the `cut` positions.
  std::optional<std::size_t> previous_word(Frames at, const PositionSet& cut) const;
  // The kept word starting first at or after `at`, passing over the `cut`
  // positions.
  std::optional<std::size_t> next_word(Frames at, const PositionSet& cut) const;
  // The end of previous_word and the start of next_word.
  std::optional<Frames> previous_word_end(Frames at, const PositionSet& cut) const;
  std::optional<Frames> next_word_start(Frames at, const PositionSet& cut) const;

  // The positions [first, last) of the only tokens that can overlap
  // [start, end): those starting in [start − longest, end).
  struct Candidates {
    std::size_t first = 0;
    std::size_t last = 0;
  };
  Candidates candidates(Frames start, Frames end) const;

  // One flag per track of the input: some recorded token of that track
  // (of any kind, cut or not) overlaps [start, end). Touching is not
  // overlapping; typed-in words have no audio and never count.
  std::vector<bool> speaking(Frames start, Frames end) const;
};

// A word or a filler that no active cut holds.
bool is_kept_word(const PlanInput& input, const Token& token);

// The positions of the references the table knows; others are passed over.
PositionSet positions_of(const Table& table, std::span<const ViewRef> refs);

}  // namespace dravenil::core::transcript::deletion
