#pragma once

// The migration steps of the session schema, one per version, and the helpers that
// keep the rebuildable tables in place. Each step runs inside its caller's write
// transaction and returns the SQLite failure unchanged.

#include <expected>

#include "db/sql_error.h"

namespace dravenil::session::db {

class Connection;
using StepResult = std::expected<void, SqlError>;

namespace schema {
StepResult create_v1(Connection& conn);
}  // namespace schema

namespace schema_v2 {
StepResult migrate_v2(Connection& conn);
}  // namespace schema_v2

namespace schema_v3 {
StepResult migrate_v3(Connection& conn);
}  // namespace schema_v3

namespace schema_v4 {
StepResult migrate_v4(Connection& conn);
}  // namespace schema_v4

namespace schema_v5 {
StepResult migrate_v5(Connection& conn);
// True when `alignment_passes` or `aligned_words` does not exist as a table.
std::expected<bool, SqlError> rebuildable_missing(Connection& conn);
// Runs the alignment batch when a table of it is missing; answers whether it ran.
std::expected<bool, SqlError> recreate_missing(Connection& conn);
}  // namespace schema_v5

namespace schema_v6 {
StepResult migrate_v6(Connection& conn);
}  // namespace schema_v6

namespace schema_v7 {
StepResult migrate_v7(Connection& conn);
}  // namespace schema_v7

namespace schema_v8 {
StepResult migrate_v8(Connection& conn);
}  // namespace schema_v8

namespace schema_v9 {
StepResult migrate_v9(Connection& conn);
}  // namespace schema_v9

namespace schema_v10 {
StepResult migrate_v10(Connection& conn);
}  // namespace schema_v10

namespace schema_v11 {
StepResult migrate_v11(Connection& conn);
// True when `wordless_set` does not exist as a table.
std::expected<bool, SqlError> missing(Connection& conn);
}  // namespace schema_v11

namespace schema_v12 {
StepResult migrate_v12(Connection& conn);
// Adds `kept_start` and `kept_end` to `aligned_words` when the table exists without them.
StepResult add_kept_columns(Connection& conn);
}  // namespace schema_v12

namespace schema_v13 {
StepResult migrate_v13(Connection& conn);
}  // namespace schema_v13

}  // namespace dravenil::session::db
