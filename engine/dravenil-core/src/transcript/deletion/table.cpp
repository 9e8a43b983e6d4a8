#include "transcript/deletion/table.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion {

bool is_kept_word(const PlanInput& input, const Token& token) {
  return is_spoken(token.kind) && !input.cut_of_ref.contains(token.ref);
}

Table Table::make(const PlanInput& input) {
  Table table;
  table.input = &input;
  const auto& tokens = input.tokens;
  table.positions.reserve(tokens.size());
  table.track_of.reserve(tokens.size());
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    const Token& token = tokens[p];
    table.positions.emplace(token.ref, p);
    std::optional<std::size_t> track;
    if (token.track) {
      const auto found = std::find(input.tracks.begin(), input.tracks.end(), *token.track);
      if (found != input.tracks.end()) track = static_cast<std::size_t>(found - input.tracks.begin());
    }
    table.track_of.push_back(track);
    if (is_kept_word(input, token)) {
      table.words.push_back(p);
      table.word_ends.push_back({token.end, p});
    }
    table.longest = std::max(table.longest, token.end.saturating_sub(token.start));
  }
  std::sort(table.word_ends.begin(), table.word_ends.end());
  return table;
}

std::optional<std::size_t> Table::position(const ViewRef& ref) const {
  const auto found = positions.find(ref);
  if (found == positions.end()) return std::nullopt;
  return found->second;
}

std::optional<CutId> Table::cut_of(std::size_t position) const {
  const auto found = input->cut_of_ref.find(token(position).ref);
  if (found == input->cut_of_ref.end()) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> Table::previous_word(Frames at, const PositionSet& cut) const {
  // word_ends is sorted by end, so the entries ending at or before `at`
  // are a prefix; walk it backwards past the cut positions.
  auto b =
      std::partition_point(word_ends.begin(), word_ends.end(), [&](const WordEnd& entry) { return entry.end <= at; });
  while (b != word_ends.begin()) {
    --b;
    if (!cut.contains(b->position)) return b->position;
  }
  return std::nullopt;
}

std::optional<std::size_t> Table::next_word(Frames at, const PositionSet& cut) const {
  // Kept words are in view order, which is ascending start.
  auto it = std::partition_point(words.begin(), words.end(), [&](std::size_t p) { return token(p).start < at; });
  for (; it != words.end(); ++it)
    if (!cut.contains(*it)) return *it;
  return std::nullopt;
}

std::optional<Frames> Table::previous_word_end(Frames at, const PositionSet& cut) const {
  const auto p = previous_word(at, cut);
  if (!p) return std::nullopt;
  return token(*p).end;
}

std::optional<Frames> Table::next_word_start(Frames at, const PositionSet& cut) const {
  const auto p = next_word(at, cut);
  if (!p) return std::nullopt;
  return token(*p).start;
}

Table::Candidates Table::candidates(Frames start, Frames end) const {
  const auto& tokens = input->tokens;
  const auto starting_at = [&](Frames frame) {
    return static_cast<std::size_t>(
        std::partition_point(tokens.begin(), tokens.end(), [&](const Token& t) { return t.start < frame; }) -
        tokens.begin());
  };
  const std::size_t first = starting_at(start.saturating_sub(longest));
  return {first, std::max(first, starting_at(end))};
}

std::vector<bool> Table::speaking(Frames start, Frames end) const {
  std::vector<bool> out(input->tracks.size(), false);
  const Candidates range = candidates(start, end);
  for (std::size_t p = range.first; p < range.last; ++p) {
    const Token& t = token(p);
    if (t.inserted || !track_of[p]) continue;
    if (start < t.end && t.start < end) out[*track_of[p]] = true;
  }
  return out;
}

PositionSet positions_of(const Table& table, std::span<const ViewRef> refs) {
  PositionSet out;
  for (const ViewRef& ref : refs)
    if (const auto position = table.position(ref)) out.insert(*position);
  return out;
}

}  // namespace dravenil::core::transcript::deletion
