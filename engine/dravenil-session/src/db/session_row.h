#pragma once

// The project's single row in `session`: its identity, title, rate and cursor.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session::db {

class Connection;

struct SessionRow {
  core::Uuid id;
  std::string title;
  // Absent until the first audio arrives.
  std::optional<core::SampleRate> session_rate;
  // How far the edit history is applied.
  std::uint64_t cursor = 0;

  static core::Result<SessionRow> read(Connection& conn);

  friend bool operator==(const SessionRow&, const SessionRow&) = default;
};

namespace session_row {

// The project row of a new database: its id and title; every other column takes
// its default (no rate yet, cursor 0).
std::expected<void, SqlError> insert(Connection& conn, const core::Uuid& session_id, std::string_view title);

// Stores the rate with the pause durations it implies, once: a rate already
// stored stays, and the call still succeeds.
std::expected<void, SqlError> set_rate_if_unset(Connection& conn, core::SampleRate rate);

}  // namespace session_row
}  // namespace dravenil::session::db
