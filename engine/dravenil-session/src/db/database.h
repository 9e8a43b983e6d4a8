#pragma once

// The handle of a project's database file, `session.sqlite`: its path and its one
// connection. A project is opened read-only first (version, integrity and shape
// checked) and only then made writable (migrated, configured, completed).

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/migrate.h"
#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session::db {

class Transaction;

// One owner, moved and never shared; dropping it closes the connection. Used by one
// thread at a time (the open session serialises every use under its core lock).
//
// A handle from read_only() or snapshot() keeps a read transaction open for its
// whole life, so every read through it sees one consistent state, and is never
// written through. One from create_with() or into_writable() is configured for
// writing and runs no transaction between commands.
class Database {
 public:
  // Makes the database of a new project: every step from an empty file, then the
  // project row, in one transaction. Refuses a path where anything exists.
  static core::Result<Database> create_with(const std::filesystem::path& path, const core::Uuid& session_id,
                                            std::string_view title, std::span<const migrate::Migration> steps);

  // Opens an existing database for inspection and checks it.
  static core::Result<Database> read_only(const std::filesystem::path& path);

  // Turns the checked read-only handle into the writable handle of an open session,
  // migrated to the latest version. Consumes the handle whatever the outcome.
  static core::Result<Database> into_writable(Database&& read_only);

  // A read-only view of a database that no session holds open. No version or shape check.
  static core::Result<Database> snapshot(const std::filesystem::path& path);

  // Applies and verifies the connection settings (WAL, full sync, foreign keys,
  // checkpoint policy) and wraps the connection with its path.
  static core::Result<Database> configure(Connection conn, const std::filesystem::path& path);

  // Opens the lifelong read transaction of a read-only handle.
  static core::Result<Database> begin(Connection conn, const std::filesystem::path& path);

  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;

  // A write transaction, begun with "BEGIN IMMEDIATE" so that the write lock is
  // taken at once rather than at the first write.
  core::Result<Transaction> transaction();

  // Truncates the WAL. True when SQLite reports the checkpoint as blocked by a reader.
  core::Result<bool> checkpoint();

  // While a recording runs, automatic checkpoints are off; afterwards every 1000 pages.
  core::Result<void> recording_checkpoint_policy(bool recording);

  // Closes the connection; it is released whatever the outcome. Does not checkpoint.
  static core::Result<void> close(Database&& db);

  const std::filesystem::path& path() const { return path_; }
  Connection& conn() { return conn_; }

 private:
  Database(std::filesystem::path path, Connection conn) : path_(std::move(path)), conn_(std::move(conn)) {}

  std::filesystem::path path_;
  Connection conn_;
};

// A write transaction over a Database's connection. It refers to the Database
// without owning it, so the Database must stay where it is while the handle lives.
// Dropped without commit, it rolls back whatever it began.
class Transaction {
 public:
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  std::expected<void, SqlError> commit();
  // Undoes everything the transaction wrote; the handle is finished afterwards.
  void rollback();

  Connection& conn() { return *conn_; }

 private:
  friend class Database;
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_;
  bool finished_ = false;
};

}  // namespace dravenil::session::db
