#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "db/sql_error.h"

struct sqlite3;

namespace dravenil::session::db {

// How a connection is opened. Every open also uses SQLite's multi-thread mode
// (no connection mutex: the owner serialises every use) and no busy timeout,
// so a locked database fails at once instead of waiting.
enum class OpenMode {
  read_only,
  read_write,
  read_write_create,
  read_only_uri,
  memory,  // a private in-memory database
};

// The one owner of a SQLite connection. Moved, never copied; closing happens in
// the destructor unless close() was called.
class Connection {
 public:
  static std::expected<Connection, SqlError> open(std::string_view name, OpenMode mode);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs statements that take no parameters (fixed schema text only; values are
  // always bound through Statement).
  std::expected<void, SqlError> exec(std::string_view sql);

  // True when no transaction is open on the connection.
  bool autocommit() const;

  // The error SQLite reports for the last failed call on this connection.
  SqlError last_error() const;

  // Closes the connection; the handle is released whatever the outcome.
  std::expected<void, SqlError> close();

  sqlite3* raw() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace dravenil::session::db
