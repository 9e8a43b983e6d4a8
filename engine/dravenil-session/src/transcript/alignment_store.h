#pragma once

// The stored alignment passes of an open project as the core state keeps them
// (under the core lock), mirroring the alignment tables: loaded at open,
// changed only by the alignment commands and by a transcript replacing a
// track's previous one. From them a transcript's alignment state is judged.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/stored_pass.h"
#include "dravenil-core/transcript_snapshot.h"
#include "transcript/alignment_source.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::transcript::alignment::state {

struct AlignmentStore {
  // Every stored pass, in created_seq order.
  std::vector<core::StoredPass> passes;
  // Sources whose whole-track failure was stored since the session opened:
  // the failures that show only in the session that met them.
  std::unordered_set<Source> failed_here;
  // Raised whenever passes are pruned or a window pass is added.
  std::uint64_t generation = 0;

  // Drops the transcript's passes, except the one numbered `keep` when given,
  // and its failed-here sources; raises the generation.
  void prune(const core::TranscriptId& transcript, std::optional<std::uint64_t> keep);
};

// What the track's alignment is about: its media content, the track and its
// stored transcript; absent when the track is not in the session or has no
// stored transcript.
std::optional<Source> source(const Open& open, const core::TrackId& track);

// The alignment state of the track's transcript in `open` by the passes of
// `store`: None while the track has no stored transcript, is not in the
// session or its audio cache is not ready.
core::TranscriptAlignment transcript_alignment(const Open& open, const AlignmentStore& store,
                                               const core::TrackId& track);

// The same judged for a known source. `current` is the track's
// source, absent when the track has no stored transcript, is not in the
// session or its audio cache is not ready (the state is then None).
core::TranscriptAlignment transcript_alignment(const AlignmentStore& store, const std::optional<Source>& current);

}  // namespace dravenil::session::transcript::alignment::state
