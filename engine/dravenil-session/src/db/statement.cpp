#include "db/statement.h"

#include <sqlite3.h>

#include <utility>

#include <fmt/format.h>

#include "db/connection.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db {

std::expected<Statement, SqlError> Statement::prepare(Connection& conn, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(conn.raw(), sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(conn.last_error());
  }
  if (stmt == nullptr) {
    // Only white space or a comment: nothing SQLite could run.
    return std::unexpected(SqlError{SQLITE_MISUSE, "the statement text is empty"});
  }
  // SQLite compiles only the first statement of a text; a second one would be
  // dropped without a word, so it is refused instead.
  const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    sqlite3_finalize(stmt);
    return std::unexpected(SqlError{SQLITE_MISUSE, "the statement text holds more than one statement"});
  }
  return Statement(stmt, conn);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), conn_(other.conn_), bind_error_(std::move(other.bind_error_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    conn_ = other.conn_;
    bind_error_ = std::move(other.bind_error_);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

namespace {

// Keeps the first failure only: later binds after a failure add nothing useful.
void remember(std::optional<SqlError>& slot, int rc, const Connection* conn) {
  if (rc == SQLITE_OK || slot) return;
  slot = conn != nullptr ? conn->last_error() : SqlError{rc, sqlite3_errstr(rc)};
}

}  // namespace

Statement& Statement::bind(int index, std::int64_t value) {
  remember(bind_error_, sqlite3_bind_int64(stmt_, index, value), conn_);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  remember(bind_error_, sqlite3_bind_double(stmt_, index, value), conn_);
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  remember(bind_error_, sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
           conn_);
  return *this;
}

Statement& Statement::bind_null(int index) {
  remember(bind_error_, sqlite3_bind_null(stmt_, index), conn_);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, std::string_view(*value)) : bind_null(index);
}

std::expected<bool, SqlError> Statement::step() {
  if (bind_error_) return std::unexpected(*bind_error_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(conn_->last_error());
}

std::expected<void, SqlError> Statement::run() {
  for (;;) {
    if (!DRAVENIL_TRY(step())) return {};
  }
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

ColumnType Statement::type(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return ColumnType::integer;
    case SQLITE_FLOAT:
      return ColumnType::real;
    case SQLITE_TEXT:
      return ColumnType::text;
    case SQLITE_BLOB:
      return ColumnType::blob;
    default:
      return ColumnType::null;
  }
}

std::optional<std::int64_t> Statement::int64(int column) const {
  if (type(column) != ColumnType::integer) return std::nullopt;
  return sqlite3_column_int64(stmt_, column);
}

std::optional<double> Statement::real(int column) const {
  if (type(column) != ColumnType::real) return std::nullopt;
  return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> Statement::text(int column) const {
  if (type(column) != ColumnType::text) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (bytes == nullptr) return std::string();
  return std::string(bytes, static_cast<std::size_t>(size));
}

namespace {

std::string_view type_name(ColumnType type) {
  switch (type) {
    case ColumnType::integer:
      return "integer";
    case ColumnType::real:
      return "real";
    case ColumnType::text:
      return "text";
    case ColumnType::blob:
      return "blob";
    case ColumnType::null:
      return "null";
  }
  return "unknown";
}

}  // namespace

SqlError Statement::wrong_type(int column, ColumnType expected) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return SqlError{SQLITE_MISMATCH,
                  fmt::format("column {} ({}) holds {}, expected {}", column, name != nullptr ? name : "?",
                              type_name(type(column)), type_name(expected))};
}

std::expected<std::string, SqlError> Statement::read_text(int column) const {
  auto value = text(column);
  if (!value) return std::unexpected(wrong_type(column, ColumnType::text));
  return std::move(*value);
}

std::expected<std::optional<std::string>, SqlError> Statement::read_optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  return std::optional<std::string>(DRAVENIL_TRY(read_text(column)));
}

std::expected<std::int64_t, SqlError> Statement::read_int64(int column) const {
  auto value = int64(column);
  if (!value) return std::unexpected(wrong_type(column, ColumnType::integer));
  return *value;
}

std::expected<std::optional<std::int64_t>, SqlError> Statement::read_optional_int64(int column) const {
  if (is_null(column)) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(DRAVENIL_TRY(read_int64(column)));
}

std::expected<bool, SqlError> Statement::read_bool(int column) const { return DRAVENIL_TRY(read_int64(column)) != 0; }

std::expected<std::optional<bool>, SqlError> Statement::read_optional_bool(int column) const {
  const auto value = DRAVENIL_TRY(read_optional_int64(column));
  if (!value) return std::optional<bool>();
  return std::optional<bool>(*value != 0);
}

}  // namespace dravenil::session::db
