#include "edits/commit.h"

#include <utility>

#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"

namespace dravenil::session::edits::commit {

core::Result<core::SessionSnapshot> commit(Core& core, Open& open, core::History next,
                                           std::optional<core::Append> append) {
  if (!append) return core.snapshot_now();
  if (auto committed = transcript::commit::commit(open, std::nullopt, append); !committed) {
    return std::unexpected(std::move(committed.error()));
  }
  return adopt(core, open, std::move(next));
}

core::SessionSnapshot adopt(Core& core, Open& open, core::History next) {
  open.history = std::move(next);
  return core.reflect_with(open, /*force=*/true, /*refresh=*/false);
}

}  // namespace dravenil::session::edits::commit
