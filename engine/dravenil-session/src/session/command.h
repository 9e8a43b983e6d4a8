#pragma once

// The command frame: the fixed order in which every session command that
// carries a request id runs, and the one road into the locked core state.
//   1-2  Core::lock: the core lock over the usable state (UnknownSession once
//        closed or taken offline by close)
//   3    Core::enter adds absorbing the transport's faults
//   4    the command's Replay hook: an earlier use of the request id answers at
//        once, with the latest snapshot, or refuses the id (RequestIdReused)
//   5-8  the command's body: its checks, planning on a copy of the history, one
//        transaction holding its rows and its stored result (commit_with_result),
//        then applying the committed state in memory
//   9    Core::reflect_with (or only Core::publish), whose snapshot is returned
//        with the outcome
//   10   the core lock goes with the LockedCore
// A command supplies its replay and its body; nothing in memory changes before
// its transaction committed, so a failed command leaves history, tracks and
// database as they were. Commands without a request id (reads, job controls)
// take steps 1 to 3 alone, through Core::lock or Core::enter.
//
// A Replay hook is called as `replay(locked, id)` and answers
// core::Result<std::optional<Outcome>>: the outcome of the earlier use, nothing
// for an unused id, or the refusal.

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "db/database.h"
#include "db/errors.h"
#include "db/requests.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/try.h"
#include "session/core.h"
#include "transcript/request_kind.h"
#include "transcript/requests.h"

namespace dravenil::session {

// A command's outcome with the snapshot that reflects it.
template <class Outcome>
struct Answer {
  Outcome outcome;
  core::SessionSnapshot snapshot;
};

// What a command chooses of the frame's fixed steps.
struct Steps {
  // Step 3: fold the transport's faults into the tracks before the command
  // looks at them.
  bool absorb_faults = true;
  // Step 9: reflect the change, reloading playback when `force` and
  // re-deriving the transcript state when `refresh`...
  bool force = false;
  bool refresh = false;
  // ...or only republish the snapshot and peaks, for a change that touches
  // neither the edits nor the tracks.
  bool publish_only = false;
};

// The replay of a command that stores its result under its request id: the
// result stored by the same kind, decoded as `Outcome`. An id stored by another
// kind, or holding a history batch, is another command's (RequestIdReused).
template <class Outcome>
struct ReplayStored {
  transcript::RequestKind kind;

  core::Result<std::optional<Outcome>> operator()(LockedCore& locked, const core::RequestId& id) const {
    auto earlier = DRAVENIL_TRY(transcript::requests::earlier(locked->db.conn(), locked->history, id, kind));
    if (auto* stored = std::get_if<transcript::requests::Stored>(&earlier)) {
      return DRAVENIL_TRY(stored->row.template decode<Outcome>(id));
    }
    if (std::holds_alternative<transcript::requests::Batch>(earlier)) {
      return std::unexpected(core::EngineError::RequestIdReused{id});
    }
    return std::nullopt;
  }
};

// Runs a command through the whole frame. `replay(locked, id)` is step 4 and
// `body(locked)` steps 5 to 8, giving the outcome.
template <class Outcome, class Replay, class Body>
requires std::invocable<Body&, LockedCore&> core::Result<Answer<Outcome>> run_command(Core& core,
                                                                                      const core::RequestId& id,
                                                                                      Replay&& replay, Body&& body,
                                                                                      Steps steps = {}) {
  LockedCore locked = DRAVENIL_TRY(steps.absorb_faults ? core.enter() : core.lock());

  std::optional<Outcome> earlier = DRAVENIL_TRY(replay(locked, id));
  if (earlier) return Answer<Outcome>{std::move(*earlier), core.snapshot_now()};

  Outcome outcome = DRAVENIL_TRY(body(locked));
  if (steps.publish_only) {
    core.publish(locked.open());
    return Answer<Outcome>{std::move(outcome), core.snapshot_now()};
  }
  auto snapshot = core.reflect_with(locked.open(), steps.force, steps.refresh);
  return Answer<Outcome>{std::move(outcome), std::move(snapshot)};
}

// The frame of a command that stores its result under its request id.
template <class Outcome, class Body>
core::Result<Answer<Outcome>> run_stored(Core& core, const core::RequestId& id, transcript::RequestKind kind,
                                         Body&& body, Steps steps = {}) {
  return run_command<Outcome>(core, id, ReplayStored<Outcome>{kind}, std::forward<Body>(body), steps);
}

// Step 7: one immediate transaction holding the command's rows
// (`write_rows(transaction)`, answering std::expected<void, db::SqlError>) and
// its result stored under the request id. Database failures map by the
// database failure rule; nothing is kept when any step fails.
template <class Record, class WriteRows>
core::Result<void> commit_with_result(db::Database& database, const core::RequestId& id, transcript::RequestKind kind,
                                      const Record& result, WriteRows&& write_rows) {
  auto tx = DRAVENIL_TRY(database.transaction());
  if (auto written = write_rows(tx); !written) return std::unexpected(db::failure(database.path(), written.error()));
  if (auto stored = db::requests::insert_request(tx, id, core::to_name(kind), result); !stored) {
    return std::unexpected(db::failure(database.path(), stored.error()));
  }
  if (auto committed = tx.commit(); !committed) {
    return std::unexpected(db::failure(database.path(), committed.error()));
  }
  return {};
}

}  // namespace dravenil::session
