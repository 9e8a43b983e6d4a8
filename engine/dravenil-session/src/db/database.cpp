#include "db/database.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "ascii.h"
#include "bundle/io_error.h"
#include "db/errors.h"
#include "db/schema_check.h"
#include "db/session_row.h"
#include "db/statement.h"
#include "schema_sql.h"
#include "schema_steps.h"

namespace dravenil::session::db {

namespace {

constexpr std::int64_t autocheckpoint_pages = 1000;

// Inside configure() a damaged file shows itself at the first pragma: that is the
// database's fault, not the file system's.
core::EngineError configure_error(const std::filesystem::path& path, const SqlError& error) {
  if (error.primary() == SQLITE_CORRUPT || error.primary() == SQLITE_NOTADB) {
    return corrupt(error.message);
  }
  return io(path, error);
}

// Runs a pragma query and reads the first column of its first row.
std::expected<Statement, SqlError> pragma_row(Connection& conn, std::string_view sql) {
  auto query = Statement::prepare(conn, sql);
  if (!query) return std::unexpected(query.error());
  auto row = query->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(SqlError{SQLITE_ERROR, fmt::format("{} returned no row", sql)});
  return std::move(*query);
}

std::expected<std::int64_t, SqlError> pragma_int(Connection& conn, std::string_view sql) {
  auto row = pragma_row(conn, sql);
  if (!row) return std::unexpected(row.error());
  return row->int64(0).value_or(-1);
}

// Sets an integer pragma and reads it back, one pragma at a time: SQLite ignores
// some settings silently (inside a transaction, or on a read-only file).
core::Result<void> set_verified(Connection& conn, const std::filesystem::path& path, std::string_view name,
                                std::string_view set_sql, std::string_view read_sql, std::int64_t wanted) {
  if (auto set = conn.exec(set_sql); !set) return std::unexpected(configure_error(path, set.error()));
  auto value = pragma_int(conn, read_sql);
  if (!value) return std::unexpected(configure_error(path, value.error()));
  if (*value != wanted) {
    return std::unexpected(
        core::EngineError::IoError{path.string(), fmt::format("SQLite refused {} = {} ({})", name, wanted, *value)});
  }
  return {};
}

bool something_at(const std::filesystem::path& path) {
  std::error_code ec;
  // A dangling symbolic link counts as present: SQLite would follow it and create
  // the database wherever it points.
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

core::Result<void> require_metadata(const std::filesystem::path& path) {
  std::error_code ec;
  (void)std::filesystem::status(path, ec);
  if (ec) return std::unexpected(bundle::io_error(path, ec));
  return {};
}

// Puts the rebuildable tables back in place after an upgrade: they may have been
// dropped to discard derived data, and are recreated empty.
std::expected<void, SqlError> complete_rebuildable(Connection& conn) {
  auto recreated = schema_v5::recreate_missing(conn);
  if (!recreated) return std::unexpected(recreated.error());
  if (auto kept = schema_v12::add_kept_columns(conn); !kept) return kept;
  // Passes without their words (or words without their passes) are worthless.
  if (*recreated) {
    if (auto r = conn.exec("DELETE FROM aligned_words; DELETE FROM alignment_passes;"); !r) return r;
  }
  if (auto r = conn.exec(schema_sql::processed_caches); !r) return r;
  return conn.exec(schema_sql::wordless_set);
}

}  // namespace

core::Result<Database> Database::configure(Connection conn, const std::filesystem::path& path) {
  {
    auto mode = pragma_row(conn, "PRAGMA journal_mode = WAL");
    if (!mode) return std::unexpected(configure_error(path, mode.error()));
    const std::string got = mode->text(0).value_or("");
    if (!ascii::equal_ignoring_case(got, "wal")) {
      return std::unexpected(
          core::EngineError::IoError{path.string(), fmt::format("SQLite refused WAL mode (journal mode {})", got)});
    }
  }
  if (auto set = conn.exec("PRAGMA synchronous = 2"); !set) {
    return std::unexpected(configure_error(path, set.error()));
  }
  auto sync = pragma_int(conn, "PRAGMA synchronous");
  if (!sync) return std::unexpected(configure_error(path, sync.error()));
  if (*sync != 2) {
    return std::unexpected(
        core::EngineError::IoError{path.string(), fmt::format("SQLite refused synchronous = FULL ({})", *sync)});
  }
  if (auto fk = conn.exec("PRAGMA foreign_keys = 1"); !fk) {
    return std::unexpected(configure_error(path, fk.error()));
  }
  if (auto r = set_verified(conn, path, "fullfsync", "PRAGMA fullfsync = 1", "PRAGMA fullfsync", 1); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = set_verified(conn, path, "checkpoint_fullfsync", "PRAGMA checkpoint_fullfsync = 1",
                            "PRAGMA checkpoint_fullfsync", 1);
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = set_verified(conn, path, "wal_autocheckpoint", "PRAGMA wal_autocheckpoint = 1000",
                            "PRAGMA wal_autocheckpoint", autocheckpoint_pages);
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  return Database(path, std::move(conn));
}

core::Result<Database> Database::begin(Connection conn, const std::filesystem::path& path) {
  if (auto begun = conn.exec("BEGIN"); !begun) return std::unexpected(io(path, begun.error()));
  return Database(path, std::move(conn));
}

core::Result<Database> Database::create_with(const std::filesystem::path& path, const core::Uuid& session_id,
                                             std::string_view title, std::span<const migrate::Migration> steps) {
  if (something_at(path)) {
    return std::unexpected(core::EngineError::IoError{path.string(), "a session database already exists"});
  }
  auto conn = Connection::open(path.string(), OpenMode::read_write_create);
  if (!conn) return std::unexpected(io(path, conn.error()));
  auto db = configure(std::move(*conn), path);
  if (!db) return db;

  auto tx = db->transaction();
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (auto built = migrate::apply(tx->conn(), steps, 0); !built) {
    return std::unexpected(io(path, built.error().error));
  }
  if (auto row = session_row::insert(tx->conn(), session_id, title); !row) {
    return std::unexpected(io(path, row.error()));
  }
  if (auto done = tx->commit(); !done) return std::unexpected(io(path, done.error()));
  return db;
}

core::Result<Database> Database::read_only(const std::filesystem::path& path) {
  if (auto found = require_metadata(path); !found) return std::unexpected(std::move(found.error()));
  auto conn = Connection::open(path.string(), OpenMode::read_only);
  if (!conn) return std::unexpected(io(path, conn.error()));
  auto db = begin(std::move(*conn), path);
  if (!db) return db;

  const auto steps = migrate::steps();
  if (auto version = migrate::check_version(db->conn(), steps); !version) {
    return std::unexpected(std::move(version.error()));
  }
  if (auto sound = schema::check_integrity(db->conn()); !sound) {
    return std::unexpected(std::move(sound.error()));
  }
  if (auto shaped = schema::check_tables_with(db->conn(), steps); !shaped) {
    return std::unexpected(std::move(shaped.error()));
  }
  return db;
}

core::Result<Database> Database::into_writable(Database&& read_only) {
  Database reader = std::move(read_only);
  const std::filesystem::path path = reader.path_;
  if (auto ended = reader.conn_.exec("ROLLBACK"); !ended) return std::unexpected(io(path, ended.error()));

  auto opened = Connection::open(path.string(), OpenMode::read_write);
  if (!opened) return std::unexpected(io(path, opened.error()));
  Connection writer = std::move(*opened);
  // Runs on the plain connection: the upgrade switches foreign keys off and on itself.
  if (auto upgraded = migrate::upgrade(writer, migrate::steps()); !upgraded) {
    return std::unexpected(std::move(upgraded.error()));
  }
  if (auto closed = reader.conn_.close(); !closed) return std::unexpected(io(path, closed.error()));

  auto db = configure(std::move(writer), path);
  if (!db) return db;
  auto tx = db->transaction();
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (auto completed = complete_rebuildable(tx->conn()); !completed) {
    return std::unexpected(io(path, completed.error()));
  }
  if (auto done = tx->commit(); !done) return std::unexpected(io(path, done.error()));
  return db;
}

core::Result<Database> Database::snapshot(const std::filesystem::path& path) {
  if (auto found = require_metadata(path); !found) return std::unexpected(std::move(found.error()));

  std::filesystem::path shm = path;
  shm += "-shm";
  std::error_code ec;
  (void)std::filesystem::status(shm, ec);
  if (!ec) {
    // Through the URI a reader may use an -shm file it cannot write. Any failure
    // of this route is dropped in favour of the plain one.
    const std::string uri = fmt::format("file:{}?mode=ro&readonly_shm=1", scan_read::uri_path(path.string()));
    if (auto conn = Connection::open(uri, OpenMode::read_only_uri)) {
      if (auto db = begin(std::move(*conn), path)) {
        if (migrate::user_version(db->conn())) return db;
      }
    }
  }
  auto conn = Connection::open(path.string(), OpenMode::read_only);
  if (!conn) return std::unexpected(io(path, conn.error()));
  return begin(std::move(*conn), path);
}

core::Result<Transaction> Database::transaction() {
  if (auto begun = conn_.exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(io(path_, begun.error()));
  return Transaction(conn_);
}

core::Result<bool> Database::checkpoint() {
  auto row = pragma_row(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (!row) return std::unexpected(io(path_, row.error()));
  return row->int64(0).value_or(0) != 0;
}

core::Result<void> Database::recording_checkpoint_policy(bool recording) {
  const std::int64_t wanted = recording ? 0 : autocheckpoint_pages;
  const std::string_view set_sql = recording ? "PRAGMA wal_autocheckpoint = 0" : "PRAGMA wal_autocheckpoint = 1000";
  if (auto set = conn_.exec(set_sql); !set) return std::unexpected(io(path_, set.error()));
  auto value = pragma_int(conn_, "PRAGMA wal_autocheckpoint");
  if (!value) return std::unexpected(io(path_, value.error()));
  if (*value != wanted) {
    return std::unexpected(core::EngineError::IoError{
        path_.string(), fmt::format("SQLite refused wal_autocheckpoint = {} ({})", wanted, *value)});
  }
  return {};
}

core::Result<void> Database::close(Database&& db) {
  Database closing = std::move(db);
  if (auto closed = closing.conn_.close(); !closed) return std::unexpected(io(closing.path_, closed.error()));
  return {};
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(other.conn_), finished_(std::exchange(other.finished_, true)) {}

Transaction::~Transaction() { rollback(); }

std::expected<void, SqlError> Transaction::commit() {
  if (finished_) return std::unexpected(SqlError{SQLITE_MISUSE, "the transaction has already ended"});
  auto committed = conn_->exec("COMMIT");
  // A failed COMMIT may leave the transaction open (for example while busy): the
  // destructor's rollback then ends it.
  if (committed) finished_ = true;
  return committed;
}

void Transaction::rollback() {
  if (finished_) return;
  finished_ = true;
  if (!conn_->autocommit()) (void)conn_->exec("ROLLBACK");
}

namespace scan_read {

std::string uri_path(std::string_view path_bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path_bytes.size());
  for (const char c : path_bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '#' || c == '%' || c == '?' || byte >= 0x80) {
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0x0f]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace scan_read

}  // namespace dravenil::session::db
