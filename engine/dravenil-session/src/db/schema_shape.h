#pragma once

// The shape check: proves that a database holds exactly the schema its version
// stands for, by building that schema from the migration steps in a private
// in-memory database and comparing the two object by object, column by column
// and reference by reference.
//
// Tolerated differences: extra automatic indexes of UNIQUE and PRIMARY KEY
// constraints, SQLite's statistics tables, and the absence of the rebuildable
// tables (recreated when a project is opened for writing).

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/migrate.h"
#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {

class Connection;

namespace schema_shape {

// One row of `sqlite_schema`.
struct SchemaObject {
  std::string type;  // "table", "index", "trigger" or "view"
  std::string name;
  std::string tbl_name;            // the table the object belongs to
  std::optional<std::string> sql;  // absent for automatic indexes
};

// A column as `pragma_table_xinfo` reports it; the type is empty when undeclared.
struct Column {
  std::string name;
  std::string type;
};

// Why a database does not have the expected shape (or SQLite's message when a
// query of the check failed).
using Detail = std::string;

bool is_rebuildable(std::string_view table);

std::expected<std::vector<SchemaObject>, SqlError> objects(Connection& conn);
// Sorted by name, hidden columns included.
std::expected<std::vector<Column>, SqlError> columns(Connection& conn, std::string_view table);

std::expected<void, Detail> check_columns(std::string_view table, std::span<const Column> expected,
                                          std::span<const Column> actual);
std::expected<void, Detail> check_objects(Connection& target, std::span<const SchemaObject> expected,
                                          std::span<const SchemaObject> actual);
std::expected<void, Detail> check_references(Connection& conn, std::string_view table);
// True when the table's columns are exactly `names`, in order, all plain
// (no type, no constraint, no default, not hidden).
std::expected<bool, SqlError> check_internal_columns(Connection& conn, std::string_view table,
                                                     std::span<const std::string_view> names);

// The whole check; every failure is SessionCorrupt with its detail.
core::Result<void> check(Connection& target, std::span<const migrate::Migration> steps);

}  // namespace schema_shape
}  // namespace dravenil::session::db
