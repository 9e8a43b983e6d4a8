#include "transcript/deletion/deletion_grouping.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion::group {

std::vector<Sequence> sequences(const Table& table, const PositionSet& positions) {
  const std::size_t count = table.input->tokens.size();
  std::vector<std::size_t> sorted;
  sorted.reserve(positions.size());
  for (std::size_t p : positions)
    if (p < count) sorted.push_back(p);
  std::sort(sorted.begin(), sorted.end());

  std::vector<Sequence> out;
  for (std::size_t p : sorted) {
    if (out.empty() || out.back().back() + 1 != p) out.emplace_back();
    out.back().push_back(p);
  }
  return out;
}

namespace {

struct Entry {
  std::size_t gap = 0;  // active cuts ending at or before the piece's start
  Piece piece;
};

}  // namespace

Grouped group(const Table& table, const std::vector<Sequence>& sequences) {
  std::vector<Cut> cuts = table.input->placed_cuts;
  std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.start < b.start; });
  // The gap index counts cuts by their ends; sorting the ends on their own
  // keeps the count right even if two active cuts were ever to overlap.
  std::vector<Frames> ends;
  ends.reserve(cuts.size());
  for (const Cut& cut : cuts) ends.push_back(cut.end);
  std::sort(ends.begin(), ends.end());
  const auto gap_of = [&](Frames start) {
    return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), start) - ends.begin());
  };

  Grouped out;
  std::vector<Entry> entries;
  for (const Sequence& sequence : sequences) {
    entries.clear();
    for (std::size_t p : sequence) {
      const Token& token = table.token(p);
      if (const auto cut = table.cut_of(p)) {
        out.skips.push_back(already_cut_skip(token.ref, *cut));
        continue;
      }
      Frames cursor = token.start;
      const auto emit = [&](Frames to) { entries.push_back({gap_of(cursor), Piece{p, cursor, to}}); };
      for (const Cut& cut : cuts) {
        if (!(cut.start < token.end)) break;  // sorted by start: none further overlaps
        if (!(token.start < cut.end)) continue;
        if (cursor < cut.start) emit(cut.start);
        cursor = std::max(cursor, cut.end);
      }
      if (cursor < token.end) emit(token.end);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.gap < b.gap; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i == 0 || entries[i].gap != entries[i - 1].gap) out.parts.emplace_back();
      out.parts.back().push_back(entries[i].piece);
    }
  }
  return out;
}

}  // namespace dravenil::core::transcript::deletion::group
