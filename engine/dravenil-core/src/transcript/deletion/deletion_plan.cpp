#include "transcript/deletion/deletion_plan.h"

#include <optional>
#include <unordered_set>
#include <utility>

namespace dravenil::core::transcript::deletion::plan {

std::vector<ViewRef> refs_of(const Table& table, std::span<const Piece> pieces) {
  std::vector<ViewRef> out;
  std::unordered_set<ViewRef> seen;
  for (const Piece& piece : pieces) {
    const ViewRef& ref = table.token(piece.position).ref;
    if (seen.insert(ref).second) out.push_back(ref);
  }
  return out;
}

std::vector<Part> sub_parts(const Table& table, const Part& part) {
  const auto kind_at = [&](std::size_t i) { return table.token(part[i].position).kind; };
  const auto spoken = [&](std::size_t i) { return is_spoken(kind_at(i)); };
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t i = 0; i < part.size(); ++i)
    if (spoken(i)) {
      if (!first) first = i;
      last = i;
    }
  if (!first) return {part};

  bool has_word = false;
  for (std::size_t i = *first; i < part.size(); ++i) has_word |= kind_at(i) == TokenKind::word;
  const bool loose = *first == last || !has_word;

  std::vector<Part> out;
  Part current;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const bool alone = kind_at(i) == TokenKind::sound && (i < *first || i > last || loose);
    if (!alone) {
      current.push_back(part[i]);
      continue;
    }
    if (!current.empty()) out.push_back(std::exchange(current, {}));
    out.push_back({part[i]});
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

bool holds_stale(const Part& part, const PositionSet& stale) {
  if (stale.empty()) return false;
  return std::any_of(part.begin(), part.end(), [&](const Piece& piece) { return stale.contains(piece.position); });
}

bool all_fillers(const Table& table, const Shape& shape) {
  return !shape.lexical.empty() && std::all_of(shape.lexical.begin(), shape.lexical.end(), [&](const Piece& piece) {
    return table.token(piece.position).kind == TokenKind::filler;
  });
}

void sort_by_first_cut(std::vector<RunPlan>& plans) {
  const auto key = [](const RunPlan& plan) -> std::optional<std::pair<Frames, Frames>> {
    if (plan.cuts.empty()) return std::nullopt;
    return std::pair{plan.cuts.front().start, plan.cuts.front().end};
  };
  // An absent key orders before every present one.
  std::stable_sort(plans.begin(), plans.end(), [&](const RunPlan& a, const RunPlan& b) { return key(a) < key(b); });
}

}  // namespace dravenil::core::transcript::deletion::plan
