#include "transcript/view/filler_kinds.h"

#include <algorithm>

#include "dravenil-core/transcript/lexicon/lexicon.h"

namespace dravenil::core::transcript::view {

FillerKinds::FillerKinds(std::vector<std::string> texts, std::span<const Draft> drafts,
                         std::span<const Frames> boundaries, const lexicon::Lexicon& lexicon)
    : texts_(std::move(texts)), steps_(drafts.size(), single), filler_(drafts.size(), false) {
  for (std::size_t i = 0; i < drafts.size();) i = step(i, drafts, boundaries, lexicon, nullptr);
}

std::size_t FillerKinds::step(std::size_t i, std::span<const Draft> drafts, std::span<const Frames> boundaries,
                              const lexicon::Lexicon& lexicon, std::vector<std::size_t>* flipped) {
  const auto set = [&](std::size_t at, Step kind, bool filler) {
    steps_[at] = kind;
    if (filler_[at] == filler) return;
    filler_[at] = filler;
    if (flipped) flipped->push_back(at);
  };
  if (i + 1 < drafts.size()) {
    // Two neighbours form a two-word filler only when no boundary (pause or
    // sound start) lies between them.
    const auto boundary = std::ranges::lower_bound(boundaries, drafts[i].end);
    const bool joined = boundary == boundaries.end() || *boundary >= drafts[i + 1].start;
    if (joined && lexicon.is_pair(texts_[i], texts_[i + 1])) {
      set(i, pair_first, true);
      set(i + 1, pair_second, true);
      return i + 2;
    }
  }
  set(i, single, lexicon.contains(texts_[i]));
  return i + 1;
}

void FillerKinds::retext(std::span<const std::pair<std::size_t, std::string>> changed, std::span<const Draft> drafts,
                         std::span<const Frames> boundaries, const lexicon::Lexicon& lexicon,
                         std::vector<std::size_t>& flipped) {
  for (const auto& [i, text] : changed) texts_[i] = text;
  const std::size_t n = drafts.size();
  std::size_t settled = 0;  // every step before it is decided with the new texts
  for (std::size_t k = 0; k < changed.size();) {
    const std::size_t c = changed[k].first;
    if (c + 1 < settled) {
      ++k;
      continue;
    }
    // The step that reads the changed text first: the one ending at it when
    // a step starts just before it, else the one starting at it.
    std::size_t i = c > 0 && steps_[c - 1] != pair_second ? c - 1 : c;
    i = std::max(i, settled);
    std::size_t last = c;  // the last changed text this pass must read again
    while (i < n) {
      while (k < changed.size() && changed[k].first <= i + 1) last = std::max(last, changed[k++].first);
      // Past every changed text and where the old pass also started a step,
      // the old pass goes on as the new one would.
      if (i > last && steps_[i] != pair_second) break;
      i = step(i, drafts, boundaries, lexicon, &flipped);
    }
    settled = i;
  }
  std::ranges::sort(flipped);
}

}  // namespace dravenil::core::transcript::view
