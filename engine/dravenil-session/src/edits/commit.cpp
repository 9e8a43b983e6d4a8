#include "dravenil-session/edits/commit.h"

#include <utility>

#include "dravenil-session/db/database.h"
#include "dravenil-session/db/edit_append.h"
#include "dravenil-session/db/errors.h"
#include "dravenil-session/session/core.h"
#include "dravenil-session/session/open.h"

namespace dravenil::session::edits::commit {

core::Result<core::SessionSnapshot> commit(Core& core, Open& open, core::History next,
                                           std::optional<core::Append> append) {
  if (!append) return core.snapshot_now();

  // The transaction rolls back when it goes without a commit.
  auto tx = open.db.transaction();
  if (!tx) return std::unexpected(std::move(tx.error()));
  if (auto written = db::edits::write_append(*tx, *append); !written) {
    return std::unexpected(db::failure(open.db.path(), written.error()));
  }
  if (auto committed = tx->commit(); !committed) {
    return std::unexpected(db::failure(open.db.path(), committed.error()));
  }
  return adopt(core, open, std::move(next));
}

core::SessionSnapshot adopt(Core& core, Open& open, core::History next) {
  open.history = std::move(next);
  return core.reflect_with(open, /*force=*/true, /*refresh=*/false);
}

}  // namespace dravenil::session::edits::commit
