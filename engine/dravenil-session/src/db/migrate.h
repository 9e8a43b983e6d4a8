#pragma once

// The versions of the session schema and the steps between them. The schema is
// defined by its ordered steps: a new database runs all of them, an existing one
// those above its stored `user_version`.

#include <cstdint>
#include <expected>
#include <span>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {

class Connection;

namespace migrate {

// One step: its function (run inside the caller's write transaction) and the
// version the database has once it ran.
struct Migration {
  std::expected<void, SqlError> (*step)(Connection& conn);
  std::uint32_t version;
};

// The lowest stored version that is still migrated; older projects are refused.
inline constexpr std::uint32_t minimum_version = 5;

// The 13 steps of the session schema, in order.
std::span<const Migration> steps();

// The version of the last step (0 for an empty list).
std::uint32_t latest(std::span<const Migration> steps);

// The stored `user_version`.
core::Result<std::uint32_t> user_version(Connection& conn);

// The stored version when it may be used or migrated; version 0, versions newer
// than the last step and versions below the minimum are refused.
core::Result<std::uint32_t> check_version(Connection& conn, std::span<const Migration> steps);

// A step that failed and the version it was meant to reach.
struct StepFailure {
  std::uint32_t version;
  SqlError error;
};

// Runs, in list order, every step above `from`, each followed by raising
// `user_version` to its version.
std::expected<void, StepFailure> apply(Connection& conn, std::span<const Migration> steps, std::uint32_t from);

// Brings an existing database to the latest version in one transaction and
// checks it before committing. Does nothing when it is already there.
core::Result<void> upgrade(Connection& conn, std::span<const Migration> steps);

}  // namespace migrate
}  // namespace dravenil::session::db
