#include "transcript/transcript_store.h"

namespace dravenil::session::transcript {

std::vector<core::transcript::view::Orphan> TranscriptStore::undismissed() const {
  std::vector<core::transcript::view::Orphan> kept;
  for (const auto& orphan : orphans) {
    if (!dismissed.contains(orphan.edit_id)) kept.push_back(orphan);
  }
  return kept;
}

}  // namespace dravenil::session::transcript
