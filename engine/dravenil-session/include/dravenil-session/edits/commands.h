#pragma once

// The single-cut commands of an open project: place a new cut, nudge the edges
// or fade of an active cut, remove an active cut. Each runs under the core lock
// from its first check to its return (the placement window is read under it
// too), records on a copy of the history, and installs that copy only after its
// transaction committed. Their request ids live in the history, not in the
// `requests` table: a repeated command answers with what it recorded.

#include <optional>
#include <variant>

#include "dravenil-core/cut.h"
#include "dravenil-core/cut_hint.h"
#include "dravenil-core/cut_request.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/units.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::edits {

struct CutCommand {
  core::RequestId request_id;
  // Chosen by the caller.
  core::CutId cut_id;
  // The half-open range start..end of source frames.
  core::Frames start;
  core::Frames end;
  core::CutHint hint = core::CutHint::asr;
  // The stretch a protected cut, fade included, must stay inside.
  std::optional<core::ProtectBounds> neighbour_bounds;
};

struct NudgeFade {
  // Keep this crossfade (frames).
  struct Fixed {
    core::Frames fade;
  };
  // Choose the crossfade from the audio.
  struct Auto {};
  std::variant<Fixed, Auto> value;
};

struct NudgeCommand {
  core::RequestId request_id;
  // An active cut.
  core::CutId cut_id;
  // The new range.
  core::Frames start;
  core::Frames end;
  NudgeFade fade;
};

struct EditOutcome {
  // The edit row that holds the cut.
  core::EditId edit_id;
  core::Cut cut;
  core::SessionSnapshot snapshot;
};

struct RemoveOutcome {
  core::EditId edit_id;
  core::SessionSnapshot snapshot;
};

// Places a new cut. Errors in the order checked: UnknownSession; request-lookup
// failures; RequestIdReused (the id stored a result, or recorded something
// else); CutNotActive or SessionCorrupt for a known cut id; TrackNotReady;
// InvalidRange, CutOutOfRange; InvalidRange without a session rate or for a
// protect hint without bounds; TrackNotReady, CacheUnreadable from the window
// read (the unreadable track stays offline and playback pauses);
// PlacementInvariant; database failures of the commit.
core::Result<EditOutcome> cut(Core& core, const CutCommand& command);

// Moves the edges or changes the fade of an active cut. A fixed fade reads no
// audio and needs no ready track. An odd fixed fade is InvalidFade before any
// other check, UnknownSession and the request id's replay included; then the
// errors of cut() in its order, InvalidFade for a fixed fade longer than the
// range coming before CutOutOfRange.
core::Result<EditOutcome> nudge(Core& core, const NudgeCommand& command);

// Takes an active cut away. Reads no audio and needs no ready track.
core::Result<RemoveOutcome> remove(Core& core, const core::RequestId& request_id, const core::CutId& cut_id);

}  // namespace dravenil::session::edits
