#pragma once

// The command frame: the fixed order in which every mutating session command
// runs.
//   1-3  Core::enter: core lock, closing check (UnknownSession), absorb faults
//   4    request check: a stored result of the same kind, or a history batch a
//        kind may replay, answers at once; any other earlier use of the id fails
//        with RequestIdReused
//   5-8  the command's body: its checks, planning on a copy of the history, one
//        transaction holding its rows and its stored result (commit_with_result),
//        then applying the committed state in memory
//   9    Core::reflect_with, whose snapshot is returned with the outcome
//   10   the core lock goes with the frame
// A command supplies only its body (and, for kinds answered from the history,
// how it replays a batch); nothing in memory changes before its transaction
// committed, so a failed command leaves history, tracks and database as they were.

#include <concepts>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "db/database.h"
#include "db/errors.h"
#include "db/requests.h"
#include "dravenil-core/edit_row.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/session_snapshot.h"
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

// How the frame reflects a change (step 9).
struct Reflect {
  bool force = false;
  bool refresh = false;
};

// Replays a result stored under the request id by decoding it as `Outcome`;
// a history batch is never this command's record.
template <class Outcome>
struct ReplayStored {
  core::Result<Outcome> operator()(Frame&, const core::RequestId& id, const db::requests::RequestRow& row) const {
    return row.template decode<Outcome>(id);
  }
  core::Result<Outcome> operator()(Frame&, const core::RequestId& id, std::span<const core::EditRow>) const {
    return std::unexpected(core::EngineError::RequestIdReused{id});
  }
};

// Runs a command through the whole frame. `replay(frame, id, row)` answers a
// stored result and `replay(frame, id, rows)` a history batch made under the
// id; `body(frame)` runs steps 5 to 8 and gives the outcome.
template <class Outcome, class Replay, class Body>
requires std::invocable<Body&, Frame&> core::Result<Answer<Outcome>> run_command(Core& core, const core::RequestId& id,
                                                                                 transcript::RequestKind kind,
                                                                                 Replay&& replay, Body&& body,
                                                                                 Reflect reflect = {}) {
  auto entered = core.enter();
  if (!entered) return std::unexpected(std::move(entered.error()));
  Frame& frame = *entered;

  auto earlier = transcript::requests::earlier(frame->db.conn(), frame->history, id, kind);
  if (!earlier) return std::unexpected(std::move(earlier.error()));
  if (auto* stored = std::get_if<transcript::requests::Stored>(&*earlier)) {
    auto outcome = replay(frame, id, stored->row);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return Answer<Outcome>{std::move(*outcome), core.snapshot_now()};
  }
  if (auto* batch = std::get_if<transcript::requests::Batch>(&*earlier)) {
    auto outcome = replay(frame, id, batch->rows);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return Answer<Outcome>{std::move(*outcome), core.snapshot_now()};
  }

  core::Result<Outcome> outcome = body(frame);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  auto snapshot = core.reflect_with(frame.open(), reflect.force, reflect.refresh);
  return Answer<Outcome>{std::move(*outcome), std::move(snapshot)};
}

// The frame of a command that stores its result under its request id.
template <class Outcome, class Body>
core::Result<Answer<Outcome>> run_stored(Core& core, const core::RequestId& id, transcript::RequestKind kind,
                                         Body&& body, Reflect reflect = {}) {
  return run_command<Outcome>(core, id, kind, ReplayStored<Outcome>{}, std::forward<Body>(body), reflect);
}

// Step 7: one immediate transaction holding the command's rows
// (`write_rows(transaction)`, answering std::expected<void, db::SqlError>) and
// its result stored under the request id. Database failures map by the
// database failure rule; nothing is kept when any step fails.
template <class Record, class WriteRows>
core::Result<void> commit_with_result(db::Database& database, const core::RequestId& id, transcript::RequestKind kind,
                                      const Record& result, WriteRows&& write_rows) {
  auto tx = database.transaction();
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (auto written = write_rows(*tx); !written) return std::unexpected(db::failure(database.path(), written.error()));
  if (auto stored = db::requests::insert_request(*tx, id, core::to_name(kind), result); !stored) {
    return std::unexpected(db::failure(database.path(), stored.error()));
  }
  if (auto committed = tx->commit(); !committed) {
    return std::unexpected(db::failure(database.path(), committed.error()));
  }
  return {};
}

}  // namespace dravenil::session
