#include "dravenil-core/transcript/alignment/alignment_conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dravenil::core::transcript::alignment {
namespace {

using Seconds = std::pair<double, double>;

constexpr std::uint32_t last_index = std::numeric_limits<std::uint32_t>::max();

// The fallback placement's own limits, looser than any screening profile's.
constexpr double kept_longest = 2.0;
constexpr double kept_lead = 1.4;
constexpr double kept_trail = 5.0;

std::uint32_t capped(std::size_t n) { return static_cast<std::uint32_t>(std::min<std::size_t>(n, last_index)); }

std::optional<WordListError> check_pair(const Anchor& anchor, const RawWord& word) {
  if (word.index != anchor.index) return WordListError{WordListCode::invalid_index, word.index};
  if (word.start_s.has_value() != word.end_s.has_value()) return WordListError{WordListCode::inverted_time, word.index};
  if (!word.start_s) return std::nullopt;
  const double s = *word.start_s;
  const double e = *word.end_s;
  if (!std::isfinite(s) || !std::isfinite(e)) return WordListError{WordListCode::non_finite_time, word.index};
  if (s < 0.0 || e < 0.0) return WordListError{WordListCode::negative_time, word.index};
  if (s > e) return WordListError{WordListCode::inverted_time, word.index};
  return std::nullopt;
}

// The whole answer's first problem; with `track_seconds`, a time beyond the
// track's end is one too.
std::optional<WordListError> check(std::span<const Anchor> anchors, std::span<const RawWord> raw,
                                   std::optional<double> track_seconds) {
  if (anchors.size() != raw.size()) return WordListError{WordListCode::count_mismatch, capped(raw.size())};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (auto problem = check_pair(anchors[i], raw[i])) return problem;
    if (track_seconds && raw[i].start_s && (*raw[i].start_s > *track_seconds || *raw[i].end_s > *track_seconds))
      return WordListError{WordListCode::past_track_end, raw[i].index};
  }
  return std::nullopt;
}

bool spelled(const Anchor& anchor) {
  return !anchor.spellings.empty() && std::all_of(anchor.spellings.begin(), anchor.spellings.end(),
                                                  [](const auto& piece) { return piece.has_value(); });
}

// Times of a checked raw word, when it has them.
std::optional<Seconds> times(const RawWord& word) {
  if (!word.start_s || !word.end_s) return std::nullopt;
  return Seconds{*word.start_s, *word.end_s};
}

bool accepted(const ScreenLimits& limits, const Anchor& anchor, const RawWord& word) {
  const auto t = times(word);
  if (!spelled(anchor) || !t) return false;
  const auto [s, e] = *t;
  return std::isfinite(s) && std::isfinite(e) && s >= 0.0 && s <= e && e - s <= limits.longest &&
         s >= anchor.start_s - limits.lead && e <= anchor.end_s + limits.trail;
}

// Words next to each other in the answer that the aligner decoded together.
bool neighbours(const RawWord& first, const RawWord& second) {
  return first.index != last_index && first.index + 1 == second.index && first.pass == second.pass;
}

double shifted_start(double start, const profile::Row& row) { return std::max(start + row.start_shift, 0.0); }

// Seconds to frames of the track; nothing when too short or empty.
std::optional<WordSpan> frames(const ScreenLimits& limits, Seconds shifted, SampleRate rate, Frames track_length) {
  const auto [a, b] = shifted;
  if (!(b - a >= limits.shortest)) return std::nullopt;
  const Frames start = frames_from_seconds(a, rate);
  const Frames end = std::min(track_length, frames_from_seconds(b, rate));
  if (!(start < end)) return std::nullopt;
  return WordSpan{start, end};
}

}  // namespace

namespace conversion {

WordListResult<std::vector<bool>> screen(const ScreenLimits& limits, std::span<const Anchor> anchors,
                                         std::span<const RawWord> raw) {
  if (auto problem = check(anchors, raw, std::nullopt)) return std::unexpected(*problem);
  std::vector<bool> out(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) out[i] = accepted(limits, anchors[i], raw[i]);
  return out;
}

WordListResult<std::vector<ConvertedWord>> convert(const ScreenLimits& limits, const profile::Row& row,
                                                   std::span<const Anchor> anchors, std::span<const RawWord> raw,
                                                   SampleRate rate, Frames track_length, bool with_kept) {
  // A session without a rate has no track seconds: any time lies past them.
  const double track_seconds =
      rate.value == 0 ? 0.0 : static_cast<double>(track_length.value) / static_cast<double>(rate.value);
  if (auto problem = check(anchors, raw, track_seconds)) return std::unexpected(*problem);

  const std::size_t n = raw.size();
  std::vector<std::optional<Seconds>> shifted(n);
  std::vector<ConvertedWord> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i].index = raw[i].index;
    if (accepted(limits, anchors[i], raw[i])) {
      shifted[i] = Seconds{shifted_start(*raw[i].start_s, row), *raw[i].end_s + row.end_shift};
    } else if (with_kept) {
      out[i].kept = kept::kept(limits, row, anchors[i], raw, i, rate, track_length);
    }
  }
  // Overlapping neighbours meet halfway; each pair moves only its own
  // facing edges, so the order of the pairs does not matter.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!shifted[i] || !shifted[i + 1] || !neighbours(raw[i], raw[i + 1])) continue;
    double& end = shifted[i]->second;
    double& start = shifted[i + 1]->first;
    if (start < end) end = start = (start + end) / 2.0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (shifted[i]) out[i].placed = frames(limits, *shifted[i], rate, track_length);
  }
  return out;
}

}  // namespace conversion

namespace kept {

std::optional<WordSpan> kept(const ScreenLimits& limits, const profile::Row& row, const Anchor& anchor,
                             std::span<const RawWord> raw, std::size_t at, SampleRate rate, Frames track_length) {
  const RawWord& word = raw[at];
  const auto t = times(word);
  if (!spelled(anchor) || !t) return std::nullopt;
  const auto [s, e] = *t;
  if (!(e - s <= kept_longest && s >= anchor.start_s - kept_lead && e <= anchor.end_s + kept_trail))
    return std::nullopt;

  double a = shifted_start(s, row);
  if (at > 0 && neighbours(raw[at - 1], word)) {
    if (const auto before = times(raw[at - 1])) {
      const double p = before->second + row.end_shift;
      if (a < p) a = (a + p) / 2.0;
    }
  }
  double b = e + row.end_shift;
  if (at + 1 < raw.size() && neighbours(word, raw[at + 1])) {
    if (const auto after = times(raw[at + 1])) {
      const double next = shifted_start(after->first, row);
      if (next < b) b = (b + next) / 2.0;
    }
  }
  return frames(limits, Seconds{a, b}, rate, track_length);
}

}  // namespace kept
}  // namespace dravenil::core::transcript::alignment
