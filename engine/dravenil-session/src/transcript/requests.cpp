#include "transcript/requests.h"

#include <algorithm>
#include <utility>

#include "db/connection.h"
#include "dravenil-core/try.h"

namespace dravenil::session::transcript::requests {

namespace {

core::EngineError reused(const core::RequestId& id) { return core::EngineError::RequestIdReused{id}; }

bool all_of_kind(std::span<const core::EditRow> rows, core::EditKind kind) {
  return std::all_of(rows.begin(), rows.end(), [&](const core::EditRow& row) { return row.kind() == kind; });
}

}  // namespace

core::Result<Earlier> earlier(db::Connection& conn, const core::History& history, const core::RequestId& id,
                              RequestKind kind) {
  auto use = DRAVENIL_TRY(db::requests::request_use(conn, id));

  if (auto* stored = std::get_if<db::requests::Stored>(&use)) {
    // Names are compared byte for byte: a kind differing only in case is another kind.
    if (stored->row.kind != core::to_name(kind)) return std::unexpected(reused(id));
    return Stored{std::move(stored->row)};
  }

  if (const auto batch = history.batch(id)) {
    const auto edit_kind = history_edit_kind(kind);
    if (!edit_kind || !all_of_kind(*batch, *edit_kind)) return std::unexpected(reused(id));
    return Batch{*batch};
  }

  // An id found only in the edit rows, outside any batch of the history, is no
  // command's record: the command runs.
  if (std::holds_alternative<db::requests::UsedByImport>(use)) return std::unexpected(reused(id));
  return Fresh{};
}

core::Result<void> require_unused_by_edits(db::Connection& conn, const core::History& history,
                                           const core::RequestId& id) {
  auto stored = DRAVENIL_TRY(db::requests::find_request(conn, id));
  if (stored) return std::unexpected(reused(id));

  const auto batch = history.batch(id);
  if (!batch) return {};
  const bool only_cuts = std::all_of(batch->begin(), batch->end(), [](const core::EditRow& row) {
    const auto kind = row.kind();
    return kind == core::EditKind::cut || kind == core::EditKind::nudge || kind == core::EditKind::remove;
  });
  if (!only_cuts) return std::unexpected(reused(id));
  return {};
}

}  // namespace dravenil::session::transcript::requests
