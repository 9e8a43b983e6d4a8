#pragma once

// The transcript part of a session snapshot: the participants with their talk
// shares and word counts, each track's transcript row, the transcript warnings
// and what each cut was made from. Gathered under the core lock by the snapshot
// projection, then written into the snapshot being projected.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "dravenil-core/cut_snapshot.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/transcript_snapshot.h"
#include "dravenil-core/warning.h"

namespace dravenil::session {
struct Open;
class Tracks;
}  // namespace dravenil::session

namespace dravenil::session::transcript {
struct TranscriptStore;
}

namespace dravenil::session::transcript::snapshot {

class UntrimmedCounts;

struct TranscriptFields {
  // One per track, in track order.
  std::vector<core::TranscriptSnapshot> transcripts;
  // One per participant row, in row order.
  std::vector<core::ParticipantSnapshot> participants;
  // Appended after the snapshot's own warnings.
  std::vector<core::Warning> warnings;
  std::unordered_map<core::CutId, core::CutSourceSummary> cut_sources;
  core::Revision transcript_revision;
  std::uint64_t derivation_epoch = 0;
  float unclear_share = 0.0F;
  std::uint32_t orphaned_count = 0;
  std::optional<core::Engine> last_transcript_engine;

  // Writes the fields into `snapshot`, whose cuts are already projected.
  void fill(core::SessionSnapshot& snapshot) &&;
};

// Under the core lock; `timeline` is the programme of the history projected
// for this snapshot. Brings the open state's snapshot memo up to date.
TranscriptFields transcript_fields(const Open& open, std::shared_ptr<const core::edl::Timeline> timeline);

// One row per track in track order, from its stored transcript (state none
// without one), its alignment by the store's passes, `fillers`, the filler
// count per track, and the untrimmed words counted in `untrimmed`. No job state: the live jobs are merged in when the
// snapshot is read.
std::vector<core::TranscriptSnapshot> transcript_rows(const Tracks& tracks, const TranscriptStore& store,
                                                      const std::unordered_map<core::TrackId, std::uint32_t>& fillers,
                                                      UntrimmedCounts& untrimmed);

}  // namespace dravenil::session::transcript::snapshot
