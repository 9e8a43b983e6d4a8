#include "schema_shape.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "ascii.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_shape {

namespace {

constexpr std::array<std::string_view, 4> rebuildable_tables = {"wordless_set", "aligned_words", "alignment_passes",
                                                                "processed_caches"};

struct StatTable {
  std::string_view name;
  std::span<const std::string_view> columns;
};
constexpr std::array<std::string_view, 3> stat1_columns = {"tbl", "idx", "stat"};
constexpr std::array<std::string_view, 4> stat2_columns = {"tbl", "idx", "sampleno", "sample"};
constexpr std::array<std::string_view, 6> stat34_columns = {"tbl", "idx", "neq", "nlt", "ndlt", "sample"};
constexpr std::array<StatTable, 4> stat_tables = {{
    {"sqlite_stat1", stat1_columns},
    {"sqlite_stat2", stat2_columns},
    {"sqlite_stat3", stat34_columns},
    {"sqlite_stat4", stat34_columns},
}};
constexpr std::array<std::string_view, 2> sequence_columns = {"name", "seq"};

const SchemaObject* find(std::span<const SchemaObject> objects, std::string_view type, std::string_view name) {
  for (const auto& object : objects) {
    if (object.type == type && object.name == name) return &object;
  }
  return nullptr;
}

bool has_table(std::span<const SchemaObject> objects, std::string_view name) {
  return find(objects, "table", name) != nullptr;
}

// The number after "sqlite_autoindex_<table>_" must be written as SQLite writes it:
// a positive decimal without sign or leading zeros.
bool is_autoindex_number(std::string_view digits) {
  if (digits.empty() || digits.front() == '0') return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_autoindex_of_table(const SchemaObject& object) {
  if (object.type != "index" || object.sql) return false;
  const std::string prefix = "sqlite_autoindex_" + object.tbl_name + "_";
  if (!object.name.starts_with(prefix)) return false;
  return is_autoindex_number(std::string_view(object.name).substr(prefix.size()));
}

const StatTable* stat_table(const SchemaObject& object) {
  if (object.type != "table" || object.name != object.tbl_name) return nullptr;
  for (const auto& stat : stat_tables) {
    if (stat.name == object.name) return &stat;
  }
  return nullptr;
}

std::string differs(const SchemaObject& object) {
  return fmt::format("{} {} differs from the create schema", object.type, object.name);
}

// Rolls the reference transaction back before the in-memory database goes; the
// database itself disappears with its connection.
struct Reference {
  Connection conn;
  ~Reference() {
    if (!conn.autocommit()) (void)conn.exec("ROLLBACK");
  }
};

core::EngineError sql_corrupt(const SqlError& error) { return corrupt(error.message); }

}  // namespace

bool is_rebuildable(std::string_view table) {
  return std::find(rebuildable_tables.begin(), rebuildable_tables.end(), table) != rebuildable_tables.end();
}

std::expected<std::vector<SchemaObject>, SqlError> objects(Connection& conn) {
  auto query =
      DRAVENIL_TRY(Statement::prepare(conn, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name"));
  std::vector<SchemaObject> result;
  for (;;) {
    if (!DRAVENIL_TRY(query.step())) return result;
    result.push_back(SchemaObject{query.text(0).value_or(""), query.text(1).value_or(""), query.text(2).value_or(""),
                                  query.text(3)});
  }
}

std::expected<std::vector<Column>, SqlError> columns(Connection& conn, std::string_view table) {
  auto query = DRAVENIL_TRY(Statement::prepare(conn, "SELECT name, type FROM pragma_table_xinfo(?1) ORDER BY name"));
  query.bind(1, table);
  std::vector<Column> result;
  for (;;) {
    if (!DRAVENIL_TRY(query.step())) return result;
    result.push_back(Column{query.text(0).value_or(""), query.text(1).value_or("")});
  }
}

std::expected<void, Detail> check_columns(std::string_view table, std::span<const Column> expected,
                                          std::span<const Column> actual) {
  for (const auto& want : expected) {
    const auto found = std::find_if(actual.begin(), actual.end(), [&](const Column& c) { return c.name == want.name; });
    if (found == actual.end()) {
      return std::unexpected(fmt::format("column {}.{} is missing", table, want.name));
    }
    if (!ascii::equal_ignoring_case(found->type, want.type)) {
      return std::unexpected(
          fmt::format("column {}.{} has type {}, expected {}", table, want.name, found->type, want.type));
    }
  }
  if (expected.size() != actual.size()) {
    return std::unexpected(fmt::format("table {} has unexpected columns", table));
  }
  return {};
}

std::expected<void, Detail> check_objects(Connection& target, std::span<const SchemaObject> expected,
                                          std::span<const SchemaObject> actual) {
  for (const auto& object : actual) {
    if (const SchemaObject* want = find(expected, object.type, object.name)) {
      if (want->tbl_name != object.tbl_name) return std::unexpected(differs(object));
      // Table statements are not compared: columns are, in the shape check itself.
      if (object.type != "table" && want->sql != object.sql) return std::unexpected(differs(object));
      continue;
    }
    if (is_autoindex_of_table(object) && has_table(expected, object.tbl_name)) continue;
    if (const StatTable* stat = stat_table(object)) {
      auto plain = check_internal_columns(target, object.name, stat->columns);
      if (!plain) return std::unexpected(plain.error().message);
      if (*plain) continue;
    }
    return std::unexpected(fmt::format("unexpected {} {}", object.type, object.name));
  }
  for (const auto& want : expected) {
    if (find(actual, want.type, want.name) != nullptr) continue;
    const bool may_be_absent = is_rebuildable(want.tbl_name) && !has_table(actual, want.tbl_name) &&
                               (want.type == "table" || want.type == "index");
    if (!may_be_absent) return std::unexpected(fmt::format("{} {} is missing", want.type, want.name));
  }
  return {};
}

std::expected<void, Detail> check_references(Connection& conn, std::string_view table) {
  auto query = Statement::prepare(conn, "SELECT parent FROM pragma_foreign_key_check(?1) LIMIT 1");
  if (!query) return std::unexpected(query.error().message);
  query->bind(1, table);
  auto row = query->step();
  if (!row) return std::unexpected(row.error().message);
  if (!*row) return {};
  return std::unexpected(fmt::format("table {} has a broken reference to {}", table, query->text(0).value_or("")));
}

std::expected<bool, SqlError> check_internal_columns(Connection& conn, std::string_view table,
                                                     std::span<const std::string_view> names) {
  auto query = DRAVENIL_TRY(Statement::prepare(
      conn, R"(SELECT name, type, "notnull", dflt_value, pk, hidden FROM pragma_table_xinfo(?1) ORDER BY cid)"));
  query.bind(1, table);
  std::size_t count = 0;
  bool matches = true;
  for (;;) {
    if (!DRAVENIL_TRY(query.step())) break;
    const bool plain = query.text(1).value_or("").empty() && query.int64(2).value_or(1) == 0 && query.is_null(3) &&
                       query.int64(4).value_or(1) == 0 && query.int64(5).value_or(1) == 0;
    const bool named = count < names.size() && ascii::equal_ignoring_case(query.text(0).value_or(""), names[count]);
    matches = matches && plain && named;
    ++count;
  }
  return matches && count == names.size();
}

core::Result<void> check(Connection& target, std::span<const migrate::Migration> steps) {
  auto opened = Connection::open(":memory:", OpenMode::memory);
  if (!opened) return std::unexpected(sql_corrupt(opened.error()));
  Reference reference{std::move(*opened)};
  Connection& memory = reference.conn;
  if (auto begun = memory.exec("BEGIN DEFERRED"); !begun) {
    return std::unexpected(sql_corrupt(begun.error()));
  }

  const auto version = DRAVENIL_TRY(migrate::user_version(target));

  std::vector<migrate::Migration> upto;
  for (const auto& step : steps) {
    if (step.version <= version) upto.push_back(step);
  }
  if (auto built = migrate::apply(memory, upto, 0); !built) {
    return std::unexpected(sql_corrupt(built.error().error));
  }

  auto want = objects(memory);
  if (!want) return std::unexpected(sql_corrupt(want.error()));
  auto have = objects(target);
  if (!have) return std::unexpected(sql_corrupt(have.error()));
  if (auto same = check_objects(target, *want, *have); !same) {
    return std::unexpected(corrupt(std::move(same.error())));
  }

  auto tables = Statement::prepare(memory, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  if (!tables) return std::unexpected(sql_corrupt(tables.error()));
  auto rebuildable_missing = schema_v5::rebuildable_missing(target);
  if (!rebuildable_missing) return std::unexpected(sql_corrupt(rebuildable_missing.error()));

  auto kind_of = Statement::prepare(target, "SELECT type FROM sqlite_schema WHERE name = ?1");
  if (!kind_of) return std::unexpected(sql_corrupt(kind_of.error()));

  for (;;) {
    auto next = tables->step();
    if (!next) return std::unexpected(sql_corrupt(next.error()));
    if (!*next) break;
    const std::string table = tables->text(0).value_or("");

    kind_of->reset();
    kind_of->bind(1, table);
    auto found = kind_of->step();
    if (!found) return std::unexpected(sql_corrupt(found.error()));
    if (!*found) {
      if (is_rebuildable(table)) continue;
      return std::unexpected(corrupt(fmt::format("table {} is missing", table)));
    }
    if (kind_of->text(0).value_or("") != "table") {
      return std::unexpected(corrupt(fmt::format("{} is not a table", table)));
    }

    auto want_columns = columns(memory, table);
    if (!want_columns) return std::unexpected(sql_corrupt(want_columns.error()));
    auto have_columns = columns(target, table);
    if (!have_columns) return std::unexpected(sql_corrupt(have_columns.error()));
    if (auto same = check_columns(table, *want_columns, *have_columns); !same) {
      return std::unexpected(corrupt(std::move(same.error())));
    }

    if (table == "sqlite_sequence") {
      auto plain = check_internal_columns(target, table, sequence_columns);
      if (!plain) return std::unexpected(sql_corrupt(plain.error()));
      if (!*plain) return std::unexpected(corrupt("sqlite_sequence differs from the create schema"));
    }

    if (*rebuildable_missing && is_rebuildable(table)) continue;
    if (auto sound = check_references(target, table); !sound) {
      return std::unexpected(corrupt(std::move(sound.error())));
    }
  }
  return {};
}

}  // namespace dravenil::session::db::schema_shape
