#include "transcript/deletion/shape.h"

#include "transcript/deletion/table.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion {
Shape shape(const Table& table, std::span<const Piece> pieces) {
  Shape out;
  for (const Piece& piece : pieces)
    if (is_spoken(table.token(piece.position).kind)) out.lexical.push_back(piece);
  const auto is_pause = [&](const Piece& piece) { return table.token(piece.position).kind == TokenKind::pause; };
  if (!out.lexical.empty()) {
    if (is_pause(pieces.front())) out.leading_pause = pieces.front();
    if (is_pause(pieces.back())) out.trailing_pause = pieces.back();
  }
  for (const Piece& piece : pieces)
    if (is_pause(piece) && piece != out.leading_pause && piece != out.trailing_pause) out.inner_pauses.push_back(piece);
  return out;
}

std::vector<Piece> lexical_by_start(const Shape& shape) {
  std::vector<Piece> out = shape.lexical;
  std::stable_sort(out.begin(), out.end(), [](const Piece& a, const Piece& b) { return a.from < b.from; });
  return out;
}

EdgePauses split_edge_pauses(const Part& part, const Shape& shape, bool aligned) {
  EdgePauses out;
  if (!aligned) {
    if (shape.leading_pause) out.apart.push_back(*shape.leading_pause);
    if (shape.trailing_pause) out.apart.push_back(*shape.trailing_pause);
  }
  for (const Piece& piece : part)
    if (std::find(out.apart.begin(), out.apart.end(), piece) == out.apart.end()) out.rest.push_back(piece);
  return out;
}

}  // namespace dravenil::core::transcript::deletion
