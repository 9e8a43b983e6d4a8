#include "transcript/deletion/filler_run.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "transcript/deletion/deletion_window.h"
#include "transcript/deletion/shape.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace dravenil::core::transcript::deletion::analysis {
namespace {

struct Split {
  // The index, in the analysed pieces, of the first piece after the voice.
  std::size_t at = 0;
  FrameSpan voice;
};

std::optional<std::size_t> index_of(const Part& pieces, const Piece& piece) {
  const auto found = std::find(pieces.begin(), pieces.end(), piece);
  if (found == pieces.end()) return std::nullopt;
  return static_cast<std::size_t>(found - pieces.begin());
}

// The first voiced segment that covers none of the fillers but fills a gap
// between two of them.
std::optional<Split> untranscribed_split(const Part& pieces, const Shape& shape, const std::vector<Segment>& segments,
                                         Frames threshold) {
  const std::vector<Piece> by_start = lexical_by_start(shape);
  for (const Segment& segment : segments) {
    const FrameSpan voice{Frames{segment.from}, Frames{segment.to}};
    const bool covers_a_filler = std::any_of(shape.lexical.begin(), shape.lexical.end(), [&](const Piece& piece) {
      return shared_frames({piece.from, piece.to}, voice) >= threshold;
    });
    if (covers_a_filler) continue;
    for (std::size_t k = 1; k < by_start.size(); ++k) {
      const Piece& earlier = by_start[k - 1];
      const Piece& later = by_start[k];
      if (!(earlier.to < later.from)) continue;
      if (shared_frames({earlier.to, later.from}, voice) < threshold) continue;
      // Both halves must keep a filler, or the split would analyse the
      // same pieces again without end.
      const auto at = index_of(pieces, later);
      const auto before = index_of(pieces, earlier);
      if (!at || !before || *before >= *at) continue;
      return Split{*at, voice};
    }
  }
  return std::nullopt;
}

FillerRun whole_run(const Table& table, Part pieces, const Shape& shape, Window window, Frames threshold) {
  const FrameSpan lexical{window.start, window.end};
  std::vector<const Segment*> voiced;
  for (const Segment& segment : window.segments)
    if (shared_frames({Frames{segment.from}, Frames{segment.to}}, lexical) >= threshold) voiced.push_back(&segment);

  FillerRun run;
  run.from_at_start =
      voiced.empty() || std::any_of(voiced.begin(), voiced.end(), [](const Segment* s) { return s->at_start; });
  run.to_at_end =
      voiced.empty() || std::any_of(voiced.begin(), voiced.end(), [](const Segment* s) { return s->at_end; });
  run.from = window.start;
  run.to = window.end;
  if (!run.from_at_start) {
    run.from = Frames::max();
    for (const Segment* s : voiced) run.from = std::min(run.from, Frames{s->from});
  }
  if (!run.to_at_end) {
    run.to = Frames{0};
    for (const Segment* s : voiced) run.to = std::max(run.to, Frames{s->to});
  }
  run.unvoiced = voiced.empty();
  run.lower = Frames{0};
  run.upper = table.input->length;

  if (shape.leading_pause) run.leading_pause = FrameSpan{shape.leading_pause->from, shape.leading_pause->to};
  if (shape.trailing_pause) run.trailing_pause = FrameSpan{shape.trailing_pause->from, shape.trailing_pause->to};
  run.previous_word_end = window.previous_word_end;
  run.next_word_start = window.next_word_start;
  for (const Segment& segment : window.segments) run.voiced.push_back({Frames{segment.from}, Frames{segment.to}});
  run.silence = std::move(window.silence);
  run.start = window.start;
  run.end = window.end;
  run.gap_from = window.gap_from;
  run.gap_to = window.gap_to;
  run.pieces = std::move(pieces);
  return run;
}

}  // namespace

FrameLevels<std::vector<FillerRun>> analyse(const Table& table, const FrameCache& cache, Part pieces,
                                            const PositionSet& excluded) {
  const Frames threshold{sat_mul(split_frames, cache.grid().frame_length)};
  const Shape part_shape = shape(table, pieces);
  Window window = DRAVENIL_TRY(Window::make(table, cache, part_shape, excluded));

  const auto split = untranscribed_split(pieces, part_shape, window.segments, threshold);
  if (!split) {
    std::vector<FillerRun> out;
    out.push_back(whole_run(table, std::move(pieces), part_shape, std::move(window), threshold));
    return out;
  }

  Part after(pieces.begin() + static_cast<std::ptrdiff_t>(split->at), pieces.end());
  pieces.resize(split->at);
  std::vector<FillerRun> first = DRAVENIL_TRY(analyse(table, cache, std::move(pieces), excluded));
  std::vector<FillerRun> second = DRAVENIL_TRY(analyse(table, cache, std::move(after), excluded));
  for (FillerRun& run : first) run.upper = std::min(run.upper, split->voice.from);
  for (FillerRun& run : second) {
    run.lower = std::max(run.lower, split->voice.to);
    first.push_back(std::move(run));
  }
  return first;
}

}  // namespace dravenil::core::transcript::deletion::analysis
