#pragma once

// Small helpers shared by the session-store tests: building databases at a chosen
// schema version straight from the migration steps, reading single values, dumping
// table contents and fingerprinting files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/database.h"
#include "db/migrate.h"
#include "db/session_row.h"
#include "db/statement.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/uuid.h"

namespace dravenil::core {
// Failed expectations show the error's message rather than its bytes.
inline void PrintTo(const EngineError& error, std::ostream* os) { *os << error.message(); }
}  // namespace dravenil::core

namespace dravenil::session::testing {

using db::Connection;
using db::OpenMode;
using db::Statement;

inline const core::Uuid kSessionId = *core::Uuid::parse("0f0e0d0c-0b0a-4908-8706-050403020100");

inline Connection open_plain(const std::filesystem::path& path) {
  auto conn = Connection::open(path.string(), OpenMode::read_write_create);
  EXPECT_TRUE(conn.has_value());
  return std::move(*conn);
}

inline void exec(Connection& conn, std::string_view sql) {
  auto done = conn.exec(sql);
  ASSERT_TRUE(done.has_value()) << done.error().message << "\n in: " << sql;
}

// Runs one statement with text parameters bound in order; answers the SQLite
// failure message, or nothing on success.
inline std::optional<std::string> try_run(Connection& conn, std::string_view sql,
                                          std::initializer_list<std::string_view> texts = {}) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return stmt.error().message;
  int index = 1;
  for (auto text : texts) stmt->bind(index++, text);
  auto done = stmt->run();
  if (!done) return done.error().message;
  return std::nullopt;
}

inline std::int64_t scalar(Connection& conn, std::string_view sql) {
  auto stmt = Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.has_value()) << (stmt ? "" : stmt.error().message);
  if (!stmt) return -1;
  auto row = stmt->step();
  EXPECT_TRUE(row.has_value() && *row) << sql;
  return stmt->int64(0).value_or(-1);
}

inline std::optional<std::string> text_value(Connection& conn, std::string_view sql) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return stmt->text(0);
}

// The database of a project at `version`, made the way that version's engine made
// it: the steps up to it from an empty file, then the project row.
inline void build_at(const std::filesystem::path& path, std::uint32_t version, bool wal = true) {
  Connection conn = open_plain(path);
  if (wal) exec(conn, "PRAGMA journal_mode = WAL");
  exec(conn, "BEGIN IMMEDIATE");
  auto steps = db::migrate::steps().first(version);
  auto built = db::migrate::apply(conn, steps, 0);
  ASSERT_TRUE(built.has_value()) << built.error().error.message;
  auto row = db::session_row::insert(conn, kSessionId, "Seeded");
  ASSERT_TRUE(row.has_value()) << row.error().message;
  exec(conn, "COMMIT");
}

// Opens a closed project the way a session does: checked read-only, then made writable.
inline core::Result<db::Database> open_for_writing(const std::filesystem::path& path) {
  auto reader = db::Database::read_only(path);
  if (!reader) return reader;
  return db::Database::into_writable(std::move(*reader));
}

// Every row of `table`, restricted to `columns`, in rowid order, as one text.
inline std::string dump(Connection& conn, std::string_view table, const std::vector<std::string>& columns) {
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) select += " || '|' || ";
    select += "quote(\"" + columns[i] + "\")";
  }
  select += " FROM \"" + std::string(table) + "\" ORDER BY rowid";
  auto stmt = Statement::prepare(conn, select);
  EXPECT_TRUE(stmt.has_value()) << select;
  std::string out;
  if (!stmt) return out;
  for (;;) {
    auto row = stmt->step();
    if (!row || !*row) break;
    out += stmt->text(0).value_or("?") + "\n";
  }
  return out;
}

inline std::vector<std::string> column_names(Connection& conn, std::string_view table) {
  auto stmt = Statement::prepare(conn, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  std::vector<std::string> names;
  if (!stmt) return names;
  stmt->bind(1, table);
  while (auto row = stmt->step()) {
    if (!*row) break;
    names.push_back(stmt->text(0).value_or(""));
  }
  return names;
}

inline std::vector<std::string> user_tables(Connection& conn) {
  auto stmt = Statement::prepare(
      conn, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::vector<std::string> names;
  if (!stmt) return names;
  while (auto row = stmt->step()) {
    if (!*row) break;
    names.push_back(stmt->text(0).value_or(""));
  }
  return names;
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The content hash of a file, to show that a refused file was left as it was.
inline std::string file_digest(const std::filesystem::path& path) {
  const std::string bytes = file_bytes(path);
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
      .to_string();
}

}  // namespace dravenil::session::testing
