#pragma once

// Stand-ins for session commands that do not exist yet, so their cost can be
// measured today: undo, redo and a word correction (an overlay edit). Each
// takes the road the real command will take through the command frame: the
// request-id check, a change to the history in place (taken back if the
// commit fails, as the edit commands do), one durable transaction, then the
// same reflect (transcript refresh and publish) as the edit commands. For
// benchmarks only; the library's commands replace these.

#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/errors.h"
#include "db/requests.h"
#include "db/statement.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/try.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/request_kind.h"
#include "transcript/requests.h"

namespace pending_commands {

namespace core = dravenil::core;
namespace db = dravenil::session::db;
using dravenil::session::Core;
using dravenil::session::LockedCore;
using dravenil::session::Open;

enum class CursorStep { undo, redo };

// The cursor move committed: the stored cursor and the command's result under
// its request id, in one transaction.
inline core::Result<void> commit_cursor(Open& open, const core::RequestId& id, std::string_view kind,
                                        const core::CursorMove& move) {
  auto tx = DRAVENIL_TRY(open.db.transaction());
  const auto fail = [&](const db::SqlError& error) { return std::unexpected(db::failure(open.db.path(), error)); };
  auto cursor = db::Statement::prepare(tx.conn(), "UPDATE session SET cursor = ?1 WHERE singleton = 1");
  if (!cursor) return fail(cursor.error());
  cursor->bind(1, static_cast<std::int64_t>(move.cursor.value));
  if (auto ran = cursor->run(); !ran) return fail(ran.error());
  if (auto stored = db::requests::insert_request(tx, id, kind, move.state); !stored) return fail(stored.error());
  if (auto committed = tx.commit(); !committed) return fail(committed.error());
  return {};
}

// Undo or redo one batch as the command will: an id already stored answers
// without a change, otherwise the cursor moves in place and the opposite move
// takes it back when the commit fails.
inline core::Result<core::CursorMove> move_cursor(Core& core, const core::RequestId& id, CursorStep step) {
  const std::string_view kind = step == CursorStep::undo ? "undo" : "redo";
  const auto replay = [&](LockedCore& locked,
                          const core::RequestId& request) -> core::Result<std::optional<core::CursorMove>> {
    auto stored = DRAVENIL_TRY(db::requests::find_request(locked->db.conn(), request));
    if (stored) return std::unexpected(core::EngineError::RequestIdReused{request});
    return std::nullopt;
  };
  const auto body = [&](LockedCore& locked) -> core::Result<core::CursorMove> {
    Open& open = locked.open();
    core::History& history = open.history;
    auto move = DRAVENIL_TRY(step == CursorStep::undo ? history.undo() : history.redo());
    if (auto committed = commit_cursor(open, id, kind, move); !committed) {
      (void)(step == CursorStep::undo ? history.redo() : history.undo());
      return std::unexpected(std::move(committed.error()));
    }
    return move;
  };
  auto answer = DRAVENIL_TRY(dravenil::session::run_command<core::CursorMove>(core, id, replay, body,
                                                                              dravenil::session::Steps{.force = true}));
  return std::move(answer.outcome);
}

// A word correction recorded as an overlay edit under its request id, as the
// correct command will record it (its batch id is its request id).
inline core::Result<core::EditId> correct(Core& core, const core::RequestId& id, core::CorrectPayload correction) {
  using dravenil::session::transcript::RequestKind;
  const auto replay = [&](LockedCore& locked,
                          const core::RequestId& request) -> core::Result<std::optional<core::EditId>> {
    auto earlier = DRAVENIL_TRY(dravenil::session::transcript::requests::earlier(locked->db.conn(), locked->history,
                                                                                 request, RequestKind::correct));
    if (!std::holds_alternative<dravenil::session::transcript::requests::Fresh>(earlier)) {
      return std::unexpected(core::EngineError::RequestIdReused{request});
    }
    return std::nullopt;
  };
  const auto body = [&](LockedCore& locked) -> core::Result<core::EditId> {
    Open& open = locked.open();
    core::PendingRecording pending(open.history);
    std::vector<core::NewEdit> edits;
    edits.push_back(core::NewEdit{core::EditPayload(std::move(correction))});
    auto recorded = DRAVENIL_TRY(open.history.record_batch(id, std::move(edits)));
    if (!recorded.append || recorded.value.rows.empty()) {
      return std::unexpected(core::EngineError::RequestIdReused{id});
    }
    const core::EditId edit = recorded.value.rows.front().seq;
    DRAVENIL_TRY(dravenil::session::transcript::commit::commit(open, std::nullopt, *recorded.append));
    pending.keep();
    return edit;
  };
  auto answer = DRAVENIL_TRY(dravenil::session::run_command<core::EditId>(core, id, replay, body));
  return answer.outcome;
}

}  // namespace pending_commands
