#include "transcript/word_trim.h"

#include <algorithm>
#include <limits>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "dravenil-core/word_levels.h"

namespace dravenil::session::transcript::audio {

namespace {

// Ten seconds of 10 ms grid frames.
constexpr std::uint64_t kGroupFrames = 1000;

void count_up(std::uint32_t& count) {
  if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
}

core::SampleSpan word_span(const core::Word& word) { return {word.start.value, word.end.value}; }

}  // namespace

core::Result<TrimResult> trim_words(const core::FrameGrid& grid, const dravenil::audio::TrackCache& cache,
                                    std::span<core::Word> words) {
  TrimResult result;
  const std::uint64_t group_samples = kGroupFrames * grid.frame_length;
  std::size_t first = 0;
  while (first < words.size()) {
    const core::SampleSpan opening = grid.read_span(word_span(words[first]));
    core::SampleSpan group = opening;
    std::size_t last = first + 1;
    for (; last < words.size(); ++last) {
      const core::SampleSpan next = grid.read_span(word_span(words[last]));
      if (next.end < group.start || next.end - group.start > group_samples) break;
      group.end = std::max(group.end, next.end);
    }
    core::FrameRms levels;
    if (group.end > group.start) {
      auto samples = DRAVENIL_TRY(cache.read(group.start, group.end - group.start, grid.total));
      levels = core::frame_rms(grid, group.start, samples);
    }
    for (std::size_t i = first; i < last; ++i) {
      core::Word& word = words[i];
      core::WordEdges edges{word.start.value, word.end.value, word.untrimmed};
      const auto outcome = core::trim_word(grid, levels, edges);
      switch (outcome.kind) {
        case core::TrimOutcome::Kind::trimmed:
          count_up(result.trimmed);
          break;
        case core::TrimOutcome::Kind::untrimmed:
          count_up(result.silent);
          break;
        case core::TrimOutcome::Kind::unchanged:
        case core::TrimOutcome::Kind::needs_levels:
          break;
      }
      word.start = core::Frames{edges.start};
      word.end = core::Frames{edges.end};
      word.untrimmed = edges.untrimmed;
      const core::SampleSpan spans[] = {word_span(word)};
      if (auto level = core::speech_level(grid, levels, spans)) {
        result.speech_level = std::max(result.speech_level.value_or(*level), *level);
      }
    }
    first = last;
  }
  return result;
}

}  // namespace dravenil::session::transcript::audio
