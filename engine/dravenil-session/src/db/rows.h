#pragma once

// The loop every row reader shares: step a query to its end, hand each row to
// the reader, and stop at the first failure, SQLite's or the reader's. A list
// is returned whole or not at all.

#include <expected>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/statement.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/try.h"

namespace dravenil::session::db {

// Calls `visit(query)` (returning core::Result<void>) on each row; a failed step
// becomes the error `step_failed(sql_error)` makes.
template <class Visit, class StepFailed>
core::Result<void> each_row(Statement& query, Visit&& visit, StepFailed&& step_failed) {
  for (;;) {
    auto row = query.step();
    if (!row) return std::unexpected(step_failed(row.error()));
    if (!*row) return {};
    DRAVENIL_TRY(visit(std::as_const(query)));
  }
}

// Every row of `query` as `read(query)` (returning core::Result<T>) gives it, in
// the query's order.
template <class Read, class StepFailed>
auto read_rows(Statement& query, Read&& read, StepFailed&& step_failed)
    -> core::Result<std::vector<typename std::invoke_result_t<Read&, const Statement&>::value_type>> {
  using Row = typename std::invoke_result_t<Read&, const Statement&>::value_type;
  std::vector<Row> rows;
  DRAVENIL_TRY(each_row(
      query,
      [&](const Statement& row) -> core::Result<void> {
        rows.push_back(DRAVENIL_TRY(read(row)));
        return {};
      },
      step_failed));
  return rows;
}

}  // namespace dravenil::session::db
