#include "dravenil-core/edl/edl.h"

#include <algorithm>

namespace dravenil::core::edl {

Edl Edl::make(std::vector<Cut> cuts, Frames length) {
  // Everything happens in the caller's buffer: the history hands over tens
  // of thousands of cuts on every command, already in order.
  std::size_t kept = 0;
  for (Cut cut : cuts) {
    cut.end = std::min(cut.end, length);
    cut.start = std::min(cut.start, cut.end);
    if (cut.start < cut.end) cuts[kept++] = cut;
  }
  cuts.resize(kept);
  sort_cuts_by_start(cuts);

  // Each cut must leave room for both fades after the one before it; a cut
  // that does not is folded into its predecessor. Widening the predecessor
  // (a later end, a larger fade) can make it too close to the cut before
  // it in turn, hence the loop. The merged list cuts[0, merged) never runs
  // ahead of the cut being read.
  std::size_t merged = 0;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    cuts[merged++] = cuts[i];
    while (merged >= 2) {
      Cut& prev = cuts[merged - 2];
      const Cut& last = cuts[merged - 1];
      const Frames fade = std::max(prev.fade, last.fade);
      if (!(last.start < prev.end.saturating_add(fade))) break;
      prev.end = std::max(prev.end, last.end);
      prev.fade = fade;
      --merged;
    }
  }
  cuts.resize(merged);
  return Edl(std::move(cuts), length);
}

Playlist Edl::compile() const {
  Playlist playlist;
  playlist.ranges.reserve(cuts_.size() + 1);
  playlist.joins.reserve(cuts_.size());

  Frames prev_end{0};
  Frames sum{0};
  for (std::size_t i = 0; i < cuts_.size(); ++i) {
    const Cut& cut = cuts_[i];
    const Frames next = i + 1 < cuts_.size() ? cuts_[i + 1].start : length_;
    // Half the crossfade: no more than the kept audio before and after
    // the cut can give, and no more than half the cut, so the two sides
    // of the crossfade never read past each other.
    const Frames half = std::min({cut.start.saturating_sub(prev_end), Frames{cut.fade.value / 2},
                                  next.saturating_sub(cut.end), Frames{(cut.end.value - cut.start.value) / 2}});
    playlist.ranges.push_back({prev_end, cut.start});
    sum = sum.saturating_add(cut.start.saturating_sub(prev_end));
    playlist.joins.push_back({sum.saturating_sub(half), cut.start, cut.end, Frames{half.value * 2}});
    prev_end = cut.end;
  }
  playlist.ranges.push_back({prev_end, length_});
  playlist.output_length = sum.saturating_add(length_.saturating_sub(prev_end));
  return playlist;
}

}  // namespace dravenil::core::edl
