#include "dravenil-core/transcript/view/transcript_projection.h"

namespace dravenil::core::transcript::view {

Projection Projection::with_cuts(const std::map<ViewRef, CutId>& cuts) && {
  for (Token& token : tokens) {
    const auto it = cuts.find(token.ref);
    token.cut = it == cuts.end() ? std::nullopt : std::optional(it->second);
  }
  return std::move(*this);
}

}  // namespace dravenil::core::transcript::view
