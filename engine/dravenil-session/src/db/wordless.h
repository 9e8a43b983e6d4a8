#pragma once

// The stored wordless set: at most one row of `wordless_set`, its key and its
// intervals as the transcript workflow wrote them. What the texts mean, and
// whether they still fit the project, is the workflow's to judge.

#include <expected>
#include <optional>
#include <string>

#include "db/sql_error.h"

namespace dravenil::session::db {

class Connection;

namespace wordless {

struct StoredRow {
  std::string key;
  std::string intervals;

  friend bool operator==(const StoredRow&, const StoredRow&) = default;
};

// The row's two texts; nothing when no set is stored. A read failure is the
// database error, unchanged. The table must exist (it is rebuildable: ask
// schema_v11::missing first on a database not yet opened for writing).
std::expected<std::optional<StoredRow>, SqlError> load_wordless(Connection& conn);

}  // namespace wordless
}  // namespace dravenil::session::db
