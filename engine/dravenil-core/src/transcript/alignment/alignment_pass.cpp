#include "dravenil-core/transcript/alignment/alignment_pass.h"

namespace dravenil::core::transcript::alignment {

AlignmentRow AlignmentRow::of(const ValidityBasis& basis, const ConvertedWord& word) {
  return {basis.own.key, basis.own.count, basis.prev, basis.next, word.placed, word.kept};
}

}  // namespace dravenil::core::transcript::alignment
