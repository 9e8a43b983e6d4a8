#pragma once

// The pure decision of a speaker publication: the run that becomes the
// track's current one, the participants bound to its slots (existing ones
// kept, new ones named "Speaker n"), the participants it retires and the
// bindings it prunes, and the result stored under the request id. Nothing here
// writes; the publication's write carries the plan out in one transaction.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/speaker_job.h"
#include "dravenil-core/transcript/speakers/participant_row.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"
#include "dravenil-core/transcript/speakers/stored_run.h"
#include "dravenil-core/units.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::speakers::plan {

// What publishing takes out of the detection job.
struct Pending {
  core::transcript::speakers::SpeakerRunKey key;
  std::vector<std::uint8_t> masks;
  // Restored when planning or writing fails.
  core::SpeakerJobState prior_state;
  core::TrackId track;
  std::optional<core::SpeakerRunId> reuse;
};

// {"run_id":"<uuid>","bound":[[slot,"<uuid>"],...],"replaced_import_participant":false}
struct PublishResult {
  core::SpeakerRunId run_id;
  std::vector<std::pair<core::SpeakerSlot, core::ParticipantId>> bound;
  bool replaced_import_participant = false;

  friend bool operator==(const PublishResult&, const PublishResult&) = default;
};

void to_json(core::json::Value& out, const PublishResult& value);
core::json::Result<PublishResult> from_json(const core::json::Node& node, std::type_identity<PublishResult>);

struct Plan {
  PublishResult result;
  // Absent when a stored run is bound again.
  std::optional<core::transcript::speakers::RunRecord> new_run;
  core::TrackId track;
  core::SpeakerRunId run_id;
  std::vector<std::pair<core::SpeakerSlot, std::optional<core::ParticipantId>>> new_bindings;
  // New participants, then retired copies of the participants to retire.
  std::vector<core::transcript::speakers::ParticipantRow> rows;
  std::vector<core::transcript::speakers::RunSlot> prunable;
  bool replaced = false;
};

// Plans the publication of `pending` against the locked state. `now_ms` is the
// wall clock in milliseconds since the Unix epoch, stamped on a new run.
// IncompleteActivity for a key covering nothing; SessionCorrupt when a reused
// run is not stored.
core::Result<Plan> plan(const Open& open, const Pending& pending, std::int64_t now_ms);

// The wall clock as a run's creation stamp: milliseconds since the Unix epoch,
// 0 before it and the largest value past what 64 bits hold.
std::int64_t now_ms();

}  // namespace dravenil::session::speakers::plan
