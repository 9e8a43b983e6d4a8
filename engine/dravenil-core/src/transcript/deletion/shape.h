#pragma once

// What one list of selected pieces is made of: its spoken (lexical) pieces
// and the pauses at its edges and between them. Sound pieces belong to
// none of the lists.

#include "transcript/deletion/part.h"
#include "transcript/deletion/piece.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct Table;

struct Shape {
  // The first and last piece when it is a pause and the list holds a
  // word or a filler; a list without spoken pieces has neither.
  std::optional<Piece> leading_pause;
  std::optional<Piece> trailing_pause;
  // The word and filler pieces, in list order.
  std::vector<Piece> lexical;
  // The other pause pieces, in list order.
  std::vector<Piece> inner_pauses;

  friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shape(const Table& table, std::span<const Piece> pieces);

// The lexical pieces ordered by start (stably: equal starts keep their
// order), as the search for untranscribed speech between words walks them.
std::vector<Piece> lexical_by_start(const Shape& shape);

// A word run's edge pauses are planned as runs of their own, unless the run
// is placed from alignment, which needs them inside it.
struct EdgePauses {
  // The leading and then the trailing pause, where present.
  std::vector<Piece> apart;
  // The part's other pieces, in order.
  Part rest;
};
EdgePauses split_edge_pauses(const Part& part, const Shape& shape, bool aligned);

}  // namespace dravenil::core::transcript::deletion
