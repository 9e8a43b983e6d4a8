#include "dravenil-core/transcript/pauses/pause_derivation.h"

#include "dravenil-core/try.h"

#include <algorithm>
#include <cmath>

namespace dravenil::core::transcript::pauses {
namespace {

// Grid frames read at once: 10 s.
constexpr std::uint64_t chunk_frames = 1000;
// Consecutive loud frames that make a sound: 60 ms.
constexpr std::uint64_t sound_run = 6;

float raise(float current, float value) { return std::isnan(value) || value <= current ? current : value; }

struct Chunk {
  SilenceWindow window;
  FrameRange frames;
};

// Reads frames [range) chunk by chunk and hands each window to `visit`, which
// answers whether to go on.
template <class Visit>
Result<void> for_each_chunk(const FrameGrid& grid, FrameRange range, deletion::SampleReader& reader, Visit&& visit) {
  for (std::uint64_t first = range.start; first < range.end; first += chunk_frames) {
    const FrameRange frames{first, std::min(range.end, first + chunk_frames)};
    const SampleSpan samples = grid.span(frames);
    const auto read = DRAVENIL_TRY(reader.read(samples.start, samples.end - samples.start));
    std::vector<std::span<const float>> sources(read.begin(), read.end());
    const Chunk chunk{SilenceWindow::make(grid, samples.start, samples.end - samples.start, sources), frames};
    if (!visit(chunk)) break;
  }
  return {};
}

}  // namespace

std::vector<TrackLevel> PauseCandidate::levels(std::span<const PauseTrack> tracks) const {
  std::vector<TrackLevel> result;
  result.reserve(tracks.size());
  for (const PauseTrack& track : tracks) {
    const bool measured = std::ranges::any_of(track.words, [&](const FrameSpan& word) {
      return std::ranges::any_of(bounds,
                                 [&](const FrameSpan& span) { return word.from < span.to && span.from < word.to; });
    });
    result.push_back(TrackLevel{track.level, measured});
  }
  return result;
}

std::vector<PauseCandidate> pause_candidates(std::span<const std::span<const FrameSpan>> words, Frames min_gap,
                                             Frames end) {
  std::vector<FrameSpan> by_start;
  for (std::span<const FrameSpan> list : words) by_start.insert(by_start.end(), list.begin(), list.end());
  if (by_start.empty()) return {};
  std::vector<FrameSpan> by_end = by_start;
  std::ranges::sort(by_start, [](const FrameSpan& a, const FrameSpan& b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  });
  std::ranges::sort(
      by_end, [](const FrameSpan& a, const FrameSpan& b) { return a.to != b.to ? a.to < b.to : a.from < b.from; });

  std::vector<PauseCandidate> result;
  auto consider = [&](Frames a, Frames b) {
    if (!(a < b) || b - a < min_gap) return;
    PauseCandidate candidate{{}, a, b};
    auto ending = std::ranges::equal_range(by_end, a, {}, &FrameSpan::to);
    candidate.bounds.assign(ending.begin(), ending.end());
    auto starting = std::ranges::equal_range(by_start, b, {}, &FrameSpan::from);
    candidate.bounds.insert(candidate.bounds.end(), starting.begin(), starting.end());
    result.push_back(std::move(candidate));
  };
  consider(Frames{0}, by_start.front().from);
  Frames reach = by_start.front().to;
  for (std::size_t i = 1; i < by_start.size(); ++i) {
    consider(reach, by_start[i].from);
    reach = std::max(reach, by_start[i].to);
  }
  consider(reach, end);
  return result;
}

Result<PauseSet> derive_pauses(std::span<const PauseTrack> tracks, Frames min_gap, const FrameGrid& grid,
                               deletion::SampleReader& reader) {
  PauseSet set;
  for (const PauseTrack& track : tracks)
    if (!track.ready) set.unready.push_back(track.track);
  if (!set.unready.empty()) return set;

  std::vector<std::span<const FrameSpan>> words;
  words.reserve(tracks.size());
  for (const PauseTrack& track : tracks) words.push_back(track.words);
  const std::vector<PauseCandidate> candidates = pause_candidates(words, min_gap, Frames{grid.total});

  for (const PauseCandidate& candidate : candidates) {
    const std::vector<TrackLevel> levels = candidate.levels(tracks);

    // The loudest levels at the gap's edges.
    std::vector<float> loud(tracks.size(), 0.0F);
    float mix = 0.0F;
    for (const FrameSpan& bound : candidate.bounds) {
      const FrameRange range = grid.frames_of(SampleSpan{bound.from.value, bound.to.value});
      DRAVENIL_TRY(for_each_chunk(grid, range, reader, [&](const Chunk& chunk) {
        const std::size_t n = std::min(loud.size(), chunk.window.tracks.size());
        for (std::uint64_t k = chunk.frames.start; k < chunk.frames.end; ++k) {
          for (std::size_t t = 0; t < n; ++t) loud[t] = raise(loud[t], chunk.window.tracks[t].at(k));
          mix = raise(mix, chunk.window.mix.at(k));
        }
        return true;
      }));
    }
    const References references = References::make(loud, levels, mix);

    const FrameRange range = grid.frames_of(SampleSpan{candidate.start.value, candidate.end.value});
    bool sound = false;
    if (range.start < range.end) {
      const std::uint64_t budget = std::max<std::uint64_t>(500, 5 * (range.end - range.start));
      const float mix_threshold = silence_threshold(references.mix);
      std::vector<float> thresholds;
      for (float level : references.levels) thresholds.push_back(silence_threshold(level));
      std::uint64_t run = 0;
      std::uint64_t loud_frames = 0;
      DRAVENIL_TRY(for_each_chunk(grid, range, reader, [&](const Chunk& chunk) {
        const std::size_t n = std::min(chunk.window.tracks.size(), thresholds.size());
        for (std::uint64_t k = chunk.frames.start; k < chunk.frames.end; ++k) {
          bool quiet = chunk.window.mix.at(k) < mix_threshold;
          for (std::size_t t = 0; quiet && t < n; ++t) quiet = chunk.window.tracks[t].at(k) < thresholds[t];
          if (quiet) {
            run = 0;
            continue;
          }
          if (++run >= sound_run || ++loud_frames * 100 > budget) {
            sound = true;
            return false;
          }
        }
        return true;
      }));
    }
    (sound ? set.sounds : set.pauses).push_back(FrameSpan{candidate.start, candidate.end});
  }
  return set;
}

}  // namespace dravenil::core::transcript::pauses
