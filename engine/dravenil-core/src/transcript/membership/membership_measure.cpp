#include "transcript/membership/membership_measure.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/silence_window.h"
#include "dravenil-core/token.h"
#include "dravenil-core/try.h"

#include <algorithm>
#include <cmath>

namespace dravenil::core::transcript::membership {
namespace {

Frames length(const FrameSpan& span) { return span.to.saturating_sub(span.from); }

// The level of `column` in a row: a column past the row reads as 0.
float level_at(std::span<const float> row, std::size_t column) { return column < row.size() ? row[column] : 0.0F; }

}  // namespace

deletion::FrameLevels<std::vector<FrameSpan>> measured_parts(const Token& token, std::span<const TrackId> tracks,
                                                             const deletion::FrameCache& cache) {
  const std::vector<FrameSpan> whole{{token.start, token.end}};
  if (!token.track || token.kind == TokenKind::pause) return whole;
  const auto found = std::ranges::find(tracks, *token.track);
  if (found == tracks.end()) return whole;
  const std::size_t column = static_cast<std::size_t>(found - tracks.begin()) + 1;

  const std::uint64_t s = token.start.value;
  const std::uint64_t e = token.end.value;
  const std::uint64_t total = cache.grid().total;
  const std::uint64_t r = cache.grid().frame_length;
  const std::uint64_t limit = std::min(total, e);

  // Every row of the token is read before any is looked at, so a missing
  // span is reported whole even for a token past the end of the audio.
  if (auto missing = cache.require(s, e)) return std::unexpected(*missing);
  if (s >= limit) return whole;

  const std::uint64_t first = s / r;
  const std::uint64_t end = limit / r + (limit % r != 0 ? 1 : 0);
  if (first >= end) return whole;

  const deletion::FrameRows rows = DRAVENIL_TRY(cache.rows({first, end}));
  float peak = 0.0F;
  for (const std::span<const float> row : rows) peak = std::fmax(peak, level_at(row, column));  // passes over NaN
  const float threshold = silence_threshold(peak);

  std::vector<FrameSpan> parts;
  for (auto row = rows.begin(); row != rows.end(); ++row) {
    const std::uint64_t k = row.frame();
    if (level_at(*row, column) < threshold) continue;  // a not-a-number level counts as loud
    const std::uint64_t from = std::min(std::max(s, sat_mul(k, r)), total);
    const std::uint64_t to = std::min(std::min(e, sat_mul(sat_add(k, 1), r)), total);
    parts.push_back(FrameSpan{Frames{from}, Frames{to}});
  }
  if (parts.empty()) return whole;
  return parts;
}

Coverage coverage(std::span<const FrameSpan> parts, std::span<const ActiveCut> candidates) {
  Coverage out;
  for (const FrameSpan& part : parts) out.total = out.total.saturating_add(length(part));
  Frames best_cover;
  for (const ActiveCut& cut : candidates) {
    Frames cover;
    for (const FrameSpan& part : parts)
      cover = cover.saturating_add(shared_frames(part, FrameSpan{cut.start, cut.end}));
    out.covered = out.covered.saturating_add(cover);
    // Equal covers go to the earlier start, equal starts to the later cut.
    if (!out.best || cover > best_cover || (cover == best_cover && cut.start <= out.best->start)) {
      out.best = cut;
      best_cover = cover;
    }
  }
  return out;
}

std::optional<ActiveCut> covering_most(std::span<const FrameSpan> parts, std::span<const ActiveCut> candidates) {
  if (parts.empty()) return std::nullopt;
  Coverage cover = coverage(parts, candidates);
  if (!(cover.covered.saturating_add(cover.covered) > cover.total)) return std::nullopt;
  return cover.best;
}

CutSourceKind source_kind(CleanUpBranch branch, std::span<const Token> tokens) {
  switch (branch) {
    case CleanUpBranch::pause:
      return CutSourceKind::pause;
    case CleanUpBranch::sound:
      return CutSourceKind::sound;
    case CleanUpBranch::filler:
      return CutSourceKind::filler;
    case CleanUpBranch::word:
    case CleanUpBranch::none:
      break;
  }
  const auto is = [&](TokenKind kind) {
    return std::ranges::all_of(tokens, [kind](const Token& t) { return t.kind == kind; });
  };
  if (is(TokenKind::word)) return CutSourceKind::words;
  if (is(TokenKind::filler)) return CutSourceKind::filler;
  return CutSourceKind::mixed;
}

}  // namespace dravenil::core::transcript::membership
