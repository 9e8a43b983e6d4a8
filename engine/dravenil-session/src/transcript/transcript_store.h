#pragma once

// The transcript state of an open project, held in the open state behind the
// core lock: each track's stored transcript, what every committed cut was made
// from and kept beside it, the jobs whose results were stored, the dismissed
// orphans, and the derived state the refresh publishes from (the revisioned
// transcript view, the reference ring, the rebuild marker).
//
// TranscriptStore::load reads the stored parts when a project opens; everything
// derived starts empty and is rebuilt from them.

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/stored_transcript.h"
#include "dravenil-core/transcript/lanes/lane_partition.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "dravenil-core/transcript/view/orphan.h"
#include "dravenil-core/transcript/view/transcript_index.h"
#include "transcript/alignment_store.h"
#include "transcript/epoch_caches.h"
#include "transcript/membership_frames.h"
#include "transcript/pause_state.h"
#include "transcript/projection_memo.h"
#include "transcript/ref_ring.h"

namespace dravenil::session::db {
class Connection;
}

namespace dravenil::session::transcript {

// Which derived parts still wait for the background transcript rebuild.
enum class RebuildState : std::uint8_t {
  // Refresh keeps membership and pauses current by itself.
  current = 0,
  // A project opened with a stored transcript: both wait.
  all_pending = 1,
  // The rebuild installed the membership; pauses wait.
  pauses_pending = 2,
  // The stored pause set was installed at open; membership waits.
  membership_pending = 3,
};

struct TranscriptStore {
  // The current transcript of each track that has one.
  std::unordered_map<core::TrackId, core::StoredTranscript> transcripts;
  // What each committed cut was made from, in commit order.
  std::vector<core::transcript::membership::CutSource> cut_sources;
  // The words each run kept beside its cuts, in commit order.
  std::vector<core::transcript::membership::KeptSource> kept_sources;
  // The transcription jobs whose results were stored (the committed-job set):
  // a track's overlays made before its job's transcript was stored are cleared
  // by it, and a repeated begin answers from it.
  std::unordered_set<core::JobId> stored_jobs;
  // Orphaned edits the user dismissed from the orphan list.
  std::set<core::EditId> dismissed;
  // Raised each time a track's stored transcript is replaced.
  core::Revision revision;
  // The stored alignment passes.
  alignment::state::AlignmentStore alignment;

  // Derived, rebuilt after every change (never stored).
  // The revisioned transcript view.
  core::transcript::view::TranscriptIndex index;
  // The token index of the last publication.
  std::shared_ptr<const core::transcript::view::TokenIndex> published =
      std::make_shared<const core::transcript::view::TokenIndex>();
  // What the last revisions changed, to judge references read at them.
  refs::RefRing refs;
  // Overlay edits the view could not place, in edit order.
  std::vector<core::transcript::view::Orphan> orphans;
  // The speaker lanes of every track, as last published.
  std::shared_ptr<const core::transcript::lanes::Partition> lanes =
      std::make_shared<const core::transcript::lanes::Partition>();
  RebuildState rebuild_state = RebuildState::current;
  // The pauses and sounds between words, with the key they were derived under.
  pause_set::PauseState pauses;
  // The last projection of the view and its inputs.
  std::optional<ProjectionMemo> projection;
  // The level cache of the last full cut membership, with the audio it reads.
  MembershipFrames membership;
  // What the epoch publication reuses between views, and the epoch counter.
  epoch::Caches epoch_caches;

  // Reads the stored parts, in this order: transcripts (a later one of the same
  // track replaces an earlier), stored jobs, cut sources, alignment passes,
  // kept sources, dismissed orphans. The first failure ends the load. With a transcript
  // loaded, the derived state waits for the background rebuild.
  static core::Result<TranscriptStore> load(db::Connection& conn);

  // Batch commands answer SessionBusy while derived state awaits the rebuild.
  bool busy() const { return rebuild_state != RebuildState::current; }

  // The orphans whose edit is not dismissed, in their order.
  std::vector<core::transcript::view::Orphan> undismissed() const;
};

}  // namespace dravenil::session::transcript
