#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "db/sql_error.h"

struct sqlite3_stmt;

namespace dravenil::session::db {

class Connection;

// The storage class of a result column, as SQLite reports it.
enum class ColumnType { integer, real, text, blob, null };

// One prepared statement, finalised when it goes. Values reach SQL only through
// the bind calls; no statement text is ever built from a value.
//
// A failed bind is remembered and reported by the next step(), so a caller can
// bind every parameter and check once.
class Statement {
 public:
  static std::expected<Statement, SqlError> prepare(Connection& conn, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1, as in the statement text (?1, ?2, ...).
  Statement& bind(int index, std::int64_t value);
  // Any integer type that fits a signed 64-bit value (bool included, as 0 or 1).
  // Unsigned 64-bit values must be clamped by the caller first: the stored form is
  // signed and a silent wrap would turn a large count negative.
  template <std::integral T>
  requires(!std::same_as<T, std::int64_t>) Statement& bind(int index, T value) {
    static_assert(sizeof(T) < sizeof(std::int64_t) || std::is_signed_v<T>,
                  "clamp unsigned 64-bit values before binding them");
    return bind(index, static_cast<std::int64_t>(value));
  }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<std::int64_t>& value);
  Statement& bind(int index, const std::optional<std::string>& value);
  // Without these a string literal would pick the bool-like integer overload.
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }

  // Advances to the next row: true when a row is ready, false when the
  // statement has finished.
  std::expected<bool, SqlError> step();

  // Runs a statement that returns no rows (or whose rows are not wanted) to its end.
  std::expected<void, SqlError> run();

  // Makes the statement ready to run again, keeping its bindings.
  void reset();

  int column_count() const;
  // How many parameters the statement text holds (the largest ?N).
  int parameter_count() const;
  ColumnType type(int column) const;
  // Typed readers: nullopt when the value has another storage class (NULL included).
  std::optional<std::int64_t> int64(int column) const;
  std::optional<double> real(int column) const;
  std::optional<std::string> text(int column) const;
  bool is_null(int column) const { return type(column) == ColumnType::null; }

  // Readers for row codecs: a value of another storage class is a failure that
  // names the column, as a database failure would.
  std::expected<std::string, SqlError> read_text(int column) const;
  std::expected<std::optional<std::string>, SqlError> read_optional_text(int column) const;
  std::expected<std::int64_t, SqlError> read_int64(int column) const;
  std::expected<std::optional<std::int64_t>, SqlError> read_optional_int64(int column) const;
  // An integer; anything but 0 reads as true.
  std::expected<bool, SqlError> read_bool(int column) const;
  std::expected<std::optional<bool>, SqlError> read_optional_bool(int column) const;

 private:
  Statement(sqlite3_stmt* stmt, Connection& conn) : stmt_(stmt), conn_(&conn) {}
  sqlite3_stmt* stmt_ = nullptr;
  Connection* conn_ = nullptr;
  SqlError wrong_type(int column, ColumnType expected) const;

  std::optional<SqlError> bind_error_;
};

}  // namespace dravenil::session::db
