#pragma once

// The request-id check of a command: before it reads or plans anything, a command
// learns whether its id is new, was already answered by an earlier run of the same
// command, or belongs to a different command.

#include <span>
#include <variant>

#include "db/requests.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_row.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "transcript/request_kind.h"

namespace dravenil::session::db {
class Connection;
}

namespace dravenil::session::transcript::requests {

// Run the command.
struct Fresh {
  friend bool operator==(const Fresh&, const Fresh&) = default;
};
// Answer with the result stored under the id.
struct Stored {
  db::requests::RequestRow row;
  friend bool operator==(const Stored&, const Stored&) = default;
};
// Answer from the edits recorded under the id, in history order (a view into the
// history, valid while it is unchanged).
struct Batch {
  std::span<const core::EditRow> rows;
};
using Earlier = std::variant<Fresh, Stored, Batch>;

// The decision for a command of `kind` carrying `id`; refuses an id used by a
// different command with RequestIdReused. Writes nothing.
core::Result<Earlier> earlier(db::Connection& conn, const core::History& history, const core::RequestId& id,
                              RequestKind kind);

// The check of commands that record no result of their own under the id (media
// import after its own look-up, studio apply): the id may only be unused or held
// by a batch of cut, nudge and remove edits.
core::Result<void> require_unused_by_edits(db::Connection& conn, const core::History& history,
                                           const core::RequestId& id);

}  // namespace dravenil::session::transcript::requests
