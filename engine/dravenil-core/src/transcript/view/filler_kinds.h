#pragma once

// Which recognised words of one track are fillers. Neighbours are paired
// greedily from the first word on, so one word's new text can change the
// pairing of the words after it; the pass is kept so that such a change is
// settled from the nearest place the old and new pairing agree, not from the
// first word.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/transcript/view/draft.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::lexicon {
struct Lexicon;
}

namespace dravenil::core::transcript::view {

class FillerKinds {
 public:
  FillerKinds() = default;
  // `texts` are the drafts' classification texts; `boundaries` ascend.
  FillerKinds(std::vector<std::string> texts, std::span<const Draft> drafts, std::span<const Frames> boundaries,
              const lexicon::Lexicon& lexicon);

  bool filler(std::size_t i) const { return filler_[i]; }
  std::vector<bool> fillers() && { return std::move(filler_); }

  // Gives the drafts at the listed indices (ascending, each once) their new
  // classification texts and settles the pairing; appends each index whose
  // flag changed to `flipped`, ascending.
  void retext(std::span<const std::pair<std::size_t, std::string>> changed, std::span<const Draft> drafts,
              std::span<const Frames> boundaries, const lexicon::Lexicon& lexicon, std::vector<std::size_t>& flipped);

 private:
  enum Step : std::uint8_t { single, pair_first, pair_second };

  // Decides the step that starts at `i`; answers where the next one starts.
  // An index whose flag changes is appended to `flipped`.
  std::size_t step(std::size_t i, std::span<const Draft> drafts, std::span<const Frames> boundaries,
                   const lexicon::Lexicon& lexicon, std::vector<std::size_t>* flipped);

  std::vector<std::string> texts_;
  std::vector<Step> steps_;
  std::vector<bool> filler_;
};

}  // namespace dravenil::core::transcript::view
