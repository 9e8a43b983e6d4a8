#pragma once

// What the transcript reads answer besides the core's own records (pages of
// tokens, changes since a revision, mapped frames). The reads serve from the
// published epoch view without the core lock, so consecutive reads may come
// from different epochs: each answer carries the revision it was read at.

#include <cstdint>
#include <memory>

#include "dravenil-core/ids.h"

namespace dravenil::core::transcript::lanes {
class Partition;
}

namespace dravenil::session::transcript {

// The speaker lanes of the epoch, shared with it rather than copied: the
// partition's id and its tracks' lanes, at the token index's revision.
struct LanesView {
  core::Revision revision;
  std::shared_ptr<const core::transcript::lanes::Partition> lanes;
};

// Running counts of the transcript side since the session opened, and the
// orphaned edits the transcript store holds now.
struct TranscriptDiagnostics {
  std::uint64_t trimmed_words = 0;
  std::uint64_t untrimmed_words = 0;
  std::uint64_t orphans = 0;
  std::uint64_t skipped_runs = 0;
  std::uint64_t epoch_retries = 0;

  friend bool operator==(const TranscriptDiagnostics&, const TranscriptDiagnostics&) = default;
};

}  // namespace dravenil::session::transcript
