#pragma once

// A stand-in for a session command that does not exist yet, so its cost can
// be measured today: a word correction (an overlay edit). It takes the road
// the real command will take through the command frame: the request-id check,
// a change to the history in place (taken back if the commit fails, as the
// edit commands do), one durable transaction, then the same reflect
// (transcript refresh and publish) as the edit commands. For benchmarks only;
// the library's command replaces it.

#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/try.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/request_kind.h"
#include "transcript/requests.h"

namespace pending_commands {

namespace core = dravenil::core;
namespace db = dravenil::session::db;
using dravenil::session::Core;
using dravenil::session::LockedCore;
using dravenil::session::Open;

// A word correction recorded as an overlay edit under its request id, as the
// correct command will record it (its batch id is its request id).
inline core::Result<core::EditId> correct(Core& core, const core::RequestId& id, core::CorrectPayload correction) {
  using dravenil::session::transcript::RequestKind;
  const auto replay = [&](LockedCore& locked,
                          const core::RequestId& request) -> core::Result<std::optional<core::EditId>> {
    auto earlier = DRAVENIL_TRY(dravenil::session::transcript::requests::earlier(locked->db.conn(), locked->history,
                                                                                 request, RequestKind::correct));
    if (!std::holds_alternative<dravenil::session::transcript::requests::Fresh>(earlier)) {
      return std::unexpected(core::EngineError::RequestIdReused{request});
    }
    return std::nullopt;
  };
  const auto body = [&](LockedCore& locked) -> core::Result<core::EditId> {
    Open& open = locked.open();
    core::PendingRecording pending(open.history);
    std::vector<core::NewEdit> edits;
    edits.push_back(core::NewEdit{core::EditPayload(std::move(correction))});
    auto recorded = DRAVENIL_TRY(open.history.record_batch(id, std::move(edits)));
    if (!recorded.append || recorded.value.rows.empty()) {
      return std::unexpected(core::EngineError::RequestIdReused{id});
    }
    const core::EditId edit = recorded.value.rows.front().seq;
    DRAVENIL_TRY(dravenil::session::transcript::commit::commit(open, std::nullopt, *recorded.append));
    pending.keep();
    return edit;
  };
  auto answer = DRAVENIL_TRY(dravenil::session::run_command<core::EditId>(core, id, replay, body));
  return answer.outcome;
}

}  // namespace pending_commands
