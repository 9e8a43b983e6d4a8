#pragma once

// Helpers for the tests of the row readers: the detail of a SessionCorrupt
// failure, and tables made loose enough to hold the damaged values a foreign or
// broken file may hold (any storage class, NULL, no checks).

#include <string>
#include <string_view>
#include <variant>

#include "db_fixture.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::testing {

// The detail of the SessionCorrupt the read failed with; a marked text when it
// succeeded or failed otherwise, so that a comparison shows what happened.
template <class T>
std::string corrupt_detail(const core::Result<T>& read) {
  if (read) return "<read succeeded>";
  if (const auto* corrupt = std::get_if<core::EngineError::SessionCorrupt>(&read.error().kind)) {
    return corrupt->detail;
  }
  return "<not SessionCorrupt: " + read.error().message() + ">";
}

// The detail `load()` fails with once `damage` ran in a transaction, which is
// rolled back afterwards.
template <class Load>
std::string detail_after(Connection& conn, const std::string& damage, Load load) {
  exec(conn, "BEGIN");
  exec(conn, damage);
  std::string detail = corrupt_detail(load());
  exec(conn, "ROLLBACK");
  return detail;
}

// An expected detail ending in ": " is a prefix: SQLite's own text follows it.
inline bool detail_matches(const std::string& detail, const std::string& expected) {
  return expected.ends_with(": ") ? detail.starts_with(expected) : detail == expected;
}

// Replaces `table` by an untyped table of the same column names, without
// constraints, holding a copy of its rows. Foreign keys are switched off for the
// connection so that parents can be replaced too.
inline void loosen(Connection& conn, std::string_view table, std::string_view columns) {
  const std::string name(table);
  exec(conn, "PRAGMA foreign_keys = OFF");
  exec(conn, "CREATE TABLE loose_copy AS SELECT * FROM " + name);
  exec(conn, "DROP TABLE " + name);
  exec(conn, "CREATE TABLE " + name + " (" + std::string(columns) + ")");
  exec(conn, "INSERT INTO " + name + " SELECT * FROM loose_copy");
  exec(conn, "DROP TABLE loose_copy");
}

}  // namespace dravenil::session::testing
