#pragma once

// Cut batches: cutting the selected words, pauses and sounds of the transcript
// (kind "cut_tokens"), and stripping the ticked rows of a reviewed clean-up
// listing (kind "clean_up"). A batch resolves its references under the core
// lock, plans and places its cuts outside it on the published epoch view,
// then takes the lock again and commits only if the epoch is still the one it
// planned on; otherwise it starts over, at most three times. It commits every
// placed cut in one history batch whose id is the request id, with the cut
// sources and the stored result, or changes nothing; a batch that placed
// nothing stores nothing, so its request id may be sent again.

#include <cstdint>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-session/transcript/batch_result.h"

namespace dravenil::session::transcript::cut_batch {

struct CutTokensCommand {
  core::RequestId request_id;
  // The transcript revision the references were read at.
  core::Revision expected_revision;
  std::vector<core::ViewRef> refs;  // in the caller's order
};

// What a clean-up batch adds: the epoch its listing was built at, and the
// review-marked rows the user confirmed.
struct CleanUpCheck {
  std::uint64_t epoch = 0;
  std::vector<core::ViewRef> reviewed;
};

struct BatchOutcome {
  std::optional<core::RequestId> batch;
  std::vector<batch_result::RunOutcome> runs;
  std::vector<batch_result::SkippedRefs> skipped;
  std::uint8_t epoch_retries = 0;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::transcript::cut_batch
