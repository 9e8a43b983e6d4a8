#include "db/migrate.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>

#include "db/connection.h"
#include "db/errors.h"
#include "db/statement.h"
#include "dravenil-core/try.h"
#include "schema_steps.h"

namespace dravenil::session::db::migrate {

namespace {

constexpr std::array<Migration, 13> all_steps = {{
    {schema::create_v1, 1},
    {schema_v2::migrate_v2, 2},
    {schema_v3::migrate_v3, 3},
    {schema_v4::migrate_v4, 4},
    {schema_v5::migrate_v5, 5},
    {schema_v6::migrate_v6, 6},
    {schema_v7::migrate_v7, 7},
    {schema_v8::migrate_v8, 8},
    {schema_v9::migrate_v9, 9},
    {schema_v10::migrate_v10, 10},
    {schema_v11::migrate_v11, 11},
    {schema_v12::migrate_v12, 12},
    {schema_v13::migrate_v13, 13},
}};

}  // namespace

std::span<const Migration> steps() { return all_steps; }

std::uint32_t latest(std::span<const Migration> steps) { return steps.empty() ? 0 : steps.back().version; }

core::Result<std::uint32_t> user_version(Connection& conn) {
  auto query = Statement::prepare(conn, "PRAGMA user_version");
  if (!query) return std::unexpected(corrupt(query.error().message));
  auto row = query->step();
  if (!row) return std::unexpected(corrupt(row.error().message));
  const std::int64_t version = *row ? query->int64(0).value_or(0) : 0;
  // SQLite keeps the version as a signed 32-bit number, so only a negative one
  // falls outside the unsigned range.
  if (version < 0 || version > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(corrupt(fmt::format("user_version {} is negative", version)));
  }
  return static_cast<std::uint32_t>(version);
}

core::Result<std::uint32_t> check_version(Connection& conn, std::span<const Migration> steps) {
  const auto version = DRAVENIL_TRY(user_version(conn));
  const std::uint32_t newest = latest(steps);
  if (version == 0) {
    return std::unexpected(corrupt("the database has no session schema (user_version 0)"));
  }
  if (version > newest) {
    return std::unexpected(core::EngineError::MigrationFailed{
        version, newest,
        fmt::format("the session was written by a newer version of Dravenil Studio (schema {}); "
                    "this version reads schemas {} through {}",
                    version, minimum_version, newest)});
  }
  if (version < minimum_version) {
    return std::unexpected(core::EngineError::ProjectTooOld{version, minimum_version});
  }
  return version;
}

std::expected<void, StepFailure> apply(Connection& conn, std::span<const Migration> steps, std::uint32_t from) {
  for (const auto& migration : steps) {
    if (migration.version <= from) continue;
    if (auto ran = migration.step(conn); !ran) {
      return std::unexpected(StepFailure{migration.version, std::move(ran.error())});
    }
    // A pragma takes no bound parameters; the version is a constant of the step
    // table, never a value read from outside.
    if (auto set = conn.exec(fmt::format("PRAGMA user_version = {}", migration.version)); !set) {
      return std::unexpected(StepFailure{migration.version, std::move(set.error())});
    }
  }
  return {};
}

}  // namespace dravenil::session::db::migrate
