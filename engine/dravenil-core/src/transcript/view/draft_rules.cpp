#include <algorithm>

#include "dravenil-core/transcript/view/draft.h"

namespace dravenil::core::transcript::view {

std::string classification_text(const Draft& draft, const LexicalForm& lexical) {
  return lexical(draft.current_text()) + draft.suffix;
}

std::vector<std::string> classification_texts(std::span<const Draft> drafts, const LexicalForm& lexical) {
  std::vector<std::string> texts;
  texts.reserve(drafts.size());
  for (const Draft& draft : drafts) texts.push_back(classification_text(draft, lexical));
  return texts;
}

std::optional<std::size_t> correction_target(std::span<const Draft> drafts, const CorrectionSpan& correction,
                                             const LexicalForm& lexical) {
  const Frames span_length = correction.end.saturating_sub(correction.start);
  std::optional<std::size_t> best;
  Frames best_overlap{0};
  // Every draft is looked at: the drafts' ends need not ascend, so a
  // search that stops early could miss a word the rule accepts.
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    const Draft& draft = drafts[i];
    const Frames overlap = std::min(draft.end, correction.end).saturating_sub(std::max(draft.start, correction.start));
    const Frames shorter = std::min(draft.end.saturating_sub(draft.start), span_length);
    // 2 × overlap > shorter, without doubling a value that may be huge.
    if (!(overlap.value > shorter.value / 2)) continue;
    if (best && !(overlap > best_overlap)) continue;  // the earlier wins ties
    if (lexical(draft.text) != correction.lexical) continue;
    best = i;
    best_overlap = overlap;
  }
  return best;
}

}  // namespace dravenil::core::transcript::view
