#include <algorithm>
#include <string_view>
#include <utility>

#include "dravenil-core/export/cues.h"
#include "dravenil-core/text.h"
#include "dravenil-core/text_reading.h"

namespace dravenil::core::export_cues::build {

namespace {

// A kept word, or one piece of a word too wide for a line.
struct Piece {
  std::string text;
  Frames start;
  Frames end;
  bool break_before = false;
};

// A cue still taking words, with the kept word that opened it.
struct OpenCue {
  TrackId track;
  Cue cue;
  std::optional<std::string> name;
  std::optional<ParticipantId> participant;
  std::size_t opened_by = 0;
};

// The line width left once a speaker's name shares the line; at least 1.
std::uint64_t budget_beside(const CueProfile& profile, const std::optional<std::string>& name) {
  if (!profile.counts_name || !name) return profile.width;
  const std::uint64_t taken = text::reading::width(*name) + profile.name_extra;
  return taken >= profile.width ? 1 : profile.width - taken;
}

// Frame `S + D × numerator / denominator`, without overflowing on the way.
Frames share(Frames start, Frames duration, std::uint64_t numerator, std::uint64_t denominator) {
  const unsigned __int128 part = static_cast<unsigned __int128>(duration.value) * numerator / denominator;
  return start.saturating_add(Frames{static_cast<std::uint64_t>(part)});
}

// The word as pieces no wider than `budget` clusters, each taking its share of
// the word's time; only the first keeps the word's break.
std::vector<Piece> pieces_of(const KeptWord& word, std::uint64_t budget) {
  budget = std::max<std::uint64_t>(budget, 1);  // a profile without width still moves on
  if (text::reading::width(word.text) <= budget) return {Piece{word.text, word.start, word.end, word.break_before}};
  const std::vector<std::string_view> clusters = text::reading::read_clusters(word.text);
  const std::uint64_t n = clusters.size();
  const Frames duration = word.end.saturating_sub(word.start);
  std::vector<Piece> pieces;
  for (std::uint64_t k = 0, first = 0; first < n; ++k, first += budget) {
    const std::uint64_t count = std::min<std::uint64_t>(budget, n - first);
    std::string joined;
    for (std::uint64_t c = first; c < first + count; ++c) joined += clusters[c];
    const std::string_view trimmed = text::trim_white_space(joined);
    if (trimmed.empty()) continue;
    pieces.push_back(Piece{std::string(trimmed), share(word.start, duration, first, n),
                           share(word.start, duration, std::min(n, first + count), n), k == 0 && word.break_before});
  }
  return pieces;
}

// Whether the open cue can take the piece, and on which line.
enum class Fit { refused, same_line, new_line };

Fit fit(const OpenCue& open, const KeptWord& word, const Piece& piece, const CueProfile& profile) {
  const bool same_speaker = !open.participant || !word.participant || *open.participant == *word.participant;
  if (!same_speaker || piece.break_before) return Fit::refused;
  const std::uint64_t first_line = budget_beside(profile, open.name ? open.name : word.name);
  const std::vector<std::string>& lines = open.cue.lines;
  if (text::reading::width(lines.front()) > first_line) return Fit::refused;
  const std::uint64_t line_budget = lines.size() == 1 ? first_line : profile.width;
  if (text::reading::width(lines.back()) + 1 + text::reading::width(piece.text) <= line_budget) return Fit::same_line;
  return lines.size() >= profile.lines ? Fit::refused : Fit::new_line;
}

}  // namespace

Transcript<Cue> cues(const Transcript<KeptWord>& words, const CueProfile& profile) {
  std::vector<OpenCue> open;
  std::vector<std::pair<Cue, std::size_t>> finished;
  const auto close = [&](std::vector<OpenCue>::iterator at) {
    finished.emplace_back(std::move(at->cue), at->opened_by);
    return open.erase(at);
  };

  for (std::size_t position = 0; position < words.items.size(); ++position) {
    const KeptWord& word = words.items[position];
    for (auto at = open.begin(); at != open.end();) {
      at = at->track != word.track && at->cue.end <= word.start ? close(at) : at + 1;
    }
    for (Piece& piece : pieces_of(word, budget_beside(profile, word.name))) {
      auto at = std::ranges::find_if(open, [&](const OpenCue& cue) { return cue.track == word.track; });
      if (at != open.end()) {
        const Fit placed = fit(*at, word, piece, profile);
        if (placed != Fit::refused) {
          if (!at->name) {
            at->name = word.name;
            at->cue.label = word.label;
          }
          if (!at->participant) at->participant = word.participant;
          if (placed == Fit::same_line) {
            at->cue.lines.back() += ' ';
            at->cue.lines.back() += piece.text;
          } else {
            at->cue.lines.push_back(std::move(piece.text));
          }
          at->cue.end = piece.end;
          continue;
        }
        // The cue ends where the next one begins, when that is inside it.
        if (piece.start > at->cue.start && piece.start < at->cue.end) at->cue.end = piece.start;
        close(at);
      }
      open.push_back(OpenCue{word.track,
                             Cue{{std::move(piece.text)}, word.label, piece.start, piece.end, word.right_to_left},
                             word.name, word.participant, position});
    }
  }
  while (!open.empty()) close(open.begin());

  std::ranges::stable_sort(finished, [](const auto& a, const auto& b) {
    return std::pair(a.first.start, a.second) < std::pair(b.first.start, b.second);
  });
  Transcript<Cue> out{{}, words.rate};
  out.items.reserve(finished.size());
  for (auto& [cue, opened_by] : finished) out.items.push_back(std::move(cue));
  return out;
}

}  // namespace dravenil::core::export_cues::build
