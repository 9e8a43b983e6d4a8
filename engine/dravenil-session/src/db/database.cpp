#include "db/database.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <string>
#include <system_error>
#include <utility>

#include "ascii.h"
#include "bundle/io_error.h"
#include "db/errors.h"
#include "db/schema_check.h"
#include "db/session_row.h"
#include "db/statement.h"
#include "db/uri_path.h"
#include "dravenil-core/try.h"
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
  Statement query = DRAVENIL_TRY(Statement::prepare(conn, sql));
  if (!DRAVENIL_TRY(query.step())) {
    return std::unexpected(SqlError{SQLITE_ERROR, fmt::format("{} returned no row", sql)});
  }
  return query;
}

std::expected<std::int64_t, SqlError> pragma_int(Connection& conn, std::string_view sql) {
  return DRAVENIL_TRY(pragma_row(conn, sql)).int64(0).value_or(-1);
}

// An integer pragma as a connection setting: the value wanted, and how a refusal
// names it (the number itself when `shown` is empty).
struct Setting {
  std::string_view name;
  std::int64_t wanted = 0;
  std::string_view shown = {};
};

// How a failure of SQLite itself becomes the engine's error.
using SqlFailure = core::EngineError (*)(const std::filesystem::path&, const SqlError&);

// Sets an integer pragma and reads it back, one pragma at a time: SQLite ignores
// some settings silently (inside a transaction, or on a read-only file).
core::Result<void> set_verified(Connection& conn, const std::filesystem::path& path, const Setting& setting,
                                SqlFailure fail) {
  if (auto set = conn.exec(fmt::format("PRAGMA {} = {}", setting.name, setting.wanted)); !set) {
    return std::unexpected(fail(path, set.error()));
  }
  auto value = pragma_int(conn, fmt::format("PRAGMA {}", setting.name));
  if (!value) return std::unexpected(fail(path, value.error()));
  if (*value != setting.wanted) {
    const std::string wanted = setting.shown.empty() ? std::to_string(setting.wanted) : std::string(setting.shown);
    return std::unexpected(core::EngineError::IoError{
        path.string(), fmt::format("SQLite refused {} = {} ({})", setting.name, wanted, *value)});
  }
  return {};
}

// WAL mode, which SQLite reports back as the journal mode it took.
core::Result<void> require_wal(Connection& conn, const std::filesystem::path& path) {
  auto mode = pragma_row(conn, "PRAGMA journal_mode = WAL");
  if (!mode) return std::unexpected(configure_error(path, mode.error()));
  const std::string got = mode->text(0).value_or("");
  if (!ascii::equal_ignoring_case(got, "wal")) {
    return std::unexpected(
        core::EngineError::IoError{path.string(), fmt::format("SQLite refused WAL mode (journal mode {})", got)});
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
  const bool recreated = DRAVENIL_TRY(schema_v5::recreate_missing(conn));
  DRAVENIL_TRY(schema_v12::add_kept_columns(conn));
  // Passes without their words (or words without their passes) are worthless.
  if (recreated) DRAVENIL_TRY(conn.exec("DELETE FROM aligned_words; DELETE FROM alignment_passes;"));
  DRAVENIL_TRY(conn.exec(schema_sql::processed_caches));
  return conn.exec(schema_sql::wordless_set);
}

}  // namespace

core::Result<Database> Database::configure(Connection conn, const std::filesystem::path& path) {
  DRAVENIL_TRY(require_wal(conn, path));
  DRAVENIL_TRY(set_verified(conn, path, {"synchronous", 2, "FULL"}, configure_error));
  if (auto fk = conn.exec("PRAGMA foreign_keys = 1"); !fk) {
    return std::unexpected(configure_error(path, fk.error()));
  }
  DRAVENIL_TRY(set_verified(conn, path, {"fullfsync", 1}, configure_error));
  DRAVENIL_TRY(set_verified(conn, path, {"checkpoint_fullfsync", 1}, configure_error));
  DRAVENIL_TRY(set_verified(conn, path, {"wal_autocheckpoint", autocheckpoint_pages}, configure_error));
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
  Database db = DRAVENIL_TRY(configure(std::move(*conn), path));

  Transaction tx = DRAVENIL_TRY(db.transaction());
  if (auto built = migrate::apply(tx.conn(), steps, 0); !built) {
    return std::unexpected(io(path, built.error().error));
  }
  if (auto row = session_row::insert(tx.conn(), session_id, title); !row) {
    return std::unexpected(io(path, row.error()));
  }
  if (auto done = tx.commit(); !done) return std::unexpected(io(path, done.error()));
  return db;
}

core::Result<Database> Database::read_only(const std::filesystem::path& path) {
  DRAVENIL_TRY(require_metadata(path));
  auto conn = Connection::open(path.string(), OpenMode::read_only);
  if (!conn) return std::unexpected(io(path, conn.error()));
  Database db = DRAVENIL_TRY(begin(std::move(*conn), path));

  const auto steps = migrate::steps();
  DRAVENIL_TRY(migrate::check_version(db.conn(), steps));
  DRAVENIL_TRY(schema::check_integrity(db.conn()));
  DRAVENIL_TRY(schema::check_tables_with(db.conn(), steps));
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
  DRAVENIL_TRY(migrate::upgrade(writer, migrate::steps()));
  if (auto closed = reader.conn_.close(); !closed) return std::unexpected(io(path, closed.error()));

  Database db = DRAVENIL_TRY(configure(std::move(writer), path));
  Transaction tx = DRAVENIL_TRY(db.transaction());
  if (auto completed = complete_rebuildable(tx.conn()); !completed) {
    return std::unexpected(io(path, completed.error()));
  }
  if (auto done = tx.commit(); !done) return std::unexpected(io(path, done.error()));
  return db;
}

core::Result<Database> Database::snapshot(const std::filesystem::path& path) {
  DRAVENIL_TRY(require_metadata(path));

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
  return set_verified(conn_, path_, {"wal_autocheckpoint", recording ? 0 : autocheckpoint_pages}, io);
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

}  // namespace dravenil::session::db
