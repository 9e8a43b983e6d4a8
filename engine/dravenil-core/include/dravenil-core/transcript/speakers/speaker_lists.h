#pragma once

// The lists the session derives from participants, speaker runs and their
// slot bindings when it names detected speakers, merges or deletes
// participants, repoints speaker assignments, prunes stale bindings and
// reuses a stored run. None of them can fail; an empty input gives an empty
// result.

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/participant_row.h"
#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "dravenil-core/transcript/speakers/speaker_binding.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"
#include "dravenil-core/transcript/speakers/stored_run.h"
#include "dravenil-core/units.h"

#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dravenil::core::transcript::speakers {

// The speaker names offered to a plan: the names of the live participants
// whose ids are not excluded, in row order.
struct Binder {
  std::vector<std::string> names;

  static Binder make(std::span<const ParticipantRow> rows, std::span<const ParticipantId> excluded);
};

// One speaker-assignment overlay.
struct Speaker {
  TrackId track;
  Frames start;
  Frames end;
  std::optional<ParticipantId> participant;

  // Every assign-speaker overlay, in overlay order; other kinds are skipped.
  static std::vector<Speaker> of(std::span<const ViewOverlay> overlays);

  friend bool operator==(const Speaker&, const Speaker&) = default;
};

// The spans of the speakers after `speakers[index]` on the same track, in list
// order: the later assignments that override it.
std::vector<FrameSpan> later_spans(std::span<const Speaker> speakers, std::size_t index);

// Each pair minus [span.from, span.to): its left piece, then its right piece,
// keeping only pieces that are not empty.
std::vector<FrameSpan> subtract(std::span<const FrameSpan> pairs, FrameSpan span);

// The binding pairs a retirement may drop: those of `bindings`, in list order,
// whose run is a stored run of `track` other than the track's current run,
// and that are not in `in_use`.
std::vector<RunSlot> prunable(const StoredRuns& runs, const TrackId& track, const std::optional<SpeakerRunId>& current,
                              std::span<const BindingRow> bindings, const std::set<RunSlot>& in_use);

// The newest stored run of `track` computed from exactly the facts of `key`.
// Between runs planned at the same moment the choice follows the map's
// order; a caller must not rely on either.
std::optional<SpeakerRunId> newest_matching_run(const StoredRuns& runs, const TrackId& track, const SpeakerRunKey& key);

// The tracks of a merged participant, each given to `target`, in order.
std::vector<std::pair<TrackId, std::optional<ParticipantId>>> track_reassignments(
    std::span<const TrackId> tracks, const std::optional<ParticipantId>& target);

}  // namespace dravenil::core::transcript::speakers
