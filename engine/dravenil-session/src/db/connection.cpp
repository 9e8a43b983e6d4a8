#include "db/connection.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace dravenil::session::db {

namespace {

int flags_of(OpenMode mode) {
  // Multi-thread mode: the owner of the connection serialises its use.
  constexpr int base = SQLITE_OPEN_NOMUTEX;
  switch (mode) {
    case OpenMode::read_only:
      return base | SQLITE_OPEN_READONLY;
    case OpenMode::read_write:
      return base | SQLITE_OPEN_READWRITE;
    case OpenMode::read_write_create:
      return base | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case OpenMode::read_only_uri:
      return base | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    case OpenMode::memory:
      return base | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_MEMORY;
  }
  return base | SQLITE_OPEN_READONLY;
}

}  // namespace

std::expected<Connection, SqlError> Connection::open(std::string_view name, OpenMode mode) {
  const std::string owned(name);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(owned.c_str(), &db, flags_of(mode), nullptr);
  if (rc != SQLITE_OK) {
    SqlError error{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    sqlite3_close_v2(db);
    return std::unexpected(std::move(error));
  }
  // Extended codes let callers tell a corrupt image from other failures.
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

std::expected<void, SqlError> Connection::exec(std::string_view sql) {
  const std::string owned(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  SqlError error{sqlite3_extended_errcode(db_), message != nullptr ? message : sqlite3_errstr(rc)};
  sqlite3_free(message);
  return std::unexpected(std::move(error));
}

bool Connection::autocommit() const { return db_ == nullptr || sqlite3_get_autocommit(db_) != 0; }

SqlError Connection::last_error() const {
  if (db_ == nullptr) return SqlError{SQLITE_MISUSE, "the connection is closed"};
  return SqlError{sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)};
}

std::expected<void, SqlError> Connection::close() {
  sqlite3* db = std::exchange(db_, nullptr);
  if (db == nullptr) return {};
  const int rc = sqlite3_close(db);
  if (rc == SQLITE_OK) return {};
  // Statements still open keep the handle alive: hand it to SQLite to release
  // once they finish, and report the refusal.
  SqlError error{rc, sqlite3_errmsg(db)};
  sqlite3_close_v2(db);
  return std::unexpected(std::move(error));
}

}  // namespace dravenil::session::db
