#pragma once

// One word of an alignment job as the session keeps it: what the aligner is
// sent for the word (the fields of its anchor) beside the validity basis its
// placement will be stored under (the word's token key, word count and
// neighbours).

#include "dravenil-core/alignment_words.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::core {

struct WordBasis {
  std::uint32_t index = 0;  // the word's position in the job's list, from 0
  std::string text;
  double start_s = 0.0;
  double end_s = 0.0;
  std::vector<std::optional<transcript::alignment::Spelling>> spellings;
  transcript::alignment::ValidityBasis basis;

  // What the aligner is sent for this word.
  Anchor anchor() const { return Anchor{index, text, start_s, end_s, spellings}; }

  friend bool operator==(const WordBasis&, const WordBasis&) = default;
};

}  // namespace dravenil::core
