#pragma once

// The frame of the commands whose whole record is the history batch they add
// (overlay edits, replace-all, chapters): they store no `requests` row, so a
// repeated request id is recognised from the batch recorded under it, whose
// rows must all be of the command's kind (else RequestIdReused, as for a
// stored row or a batch without rows).
//
// `plan(open)` makes the command's checks and answers its edits; they are
// recorded as one batch whose id is the request id, committed in one
// transaction, and reflected. Planning no edit at all records nothing.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/try.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/commit.h"
#include "transcript/request_kind.h"
#include "transcript/requests.h"

namespace dravenil::session {

// The batch a command recorded: its first edit and how many rows it holds.
struct RecordedBatch {
  core::EditId first;
  std::uint32_t rows = 0;
};

template <class Plan>
core::Result<Answer<RecordedBatch>> run_edit_batch(Core& core, const core::RequestId& request,
                                                   transcript::RequestKind kind, Plan&& plan) {
  const auto count = [](std::size_t rows) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(rows, std::numeric_limits<std::uint32_t>::max()));
  };
  const auto replay = [kind, &count](LockedCore& locked,
                                     const core::RequestId& id) -> core::Result<std::optional<RecordedBatch>> {
    auto earlier = DRAVENIL_TRY(transcript::requests::earlier(locked->db.conn(), locked->history, id, kind));
    if (std::holds_alternative<transcript::requests::Fresh>(earlier)) return std::nullopt;
    const auto* batch = std::get_if<transcript::requests::Batch>(&earlier);
    if (!batch || batch->rows.empty()) return std::unexpected(core::EngineError::RequestIdReused{id});
    return RecordedBatch{batch->rows.front().seq, count(batch->rows.size())};
  };
  const auto body = [&](LockedCore& locked) -> core::Result<RecordedBatch> {
    Open& open = locked.open();
    std::vector<core::NewEdit> edits = DRAVENIL_TRY(plan(static_cast<const Open&>(open)));
    if (edits.empty()) return RecordedBatch{};
    core::PendingRecording pending(open.history);
    auto recorded = DRAVENIL_TRY(open.history.record_batch(request, std::move(edits)));
    if (!recorded.append || recorded.value.rows.empty()) {
      return std::unexpected(core::EngineError::RequestIdReused{request});
    }
    DRAVENIL_TRY(transcript::commit::commit(open, std::nullopt, *recorded.append));
    pending.keep();
    return RecordedBatch{recorded.value.rows.front().seq, count(recorded.value.rows.size())};
  };
  return run_command<RecordedBatch>(core, request, replay, body);
}

// The same for a command of one edit: `plan(open)` answers its payload.
template <class Plan>
core::Result<Answer<RecordedBatch>> run_one_edit(Core& core, const core::RequestId& request,
                                                 transcript::RequestKind kind, Plan&& plan) {
  return run_edit_batch(core, request, kind, [&](const Open& open) -> core::Result<std::vector<core::NewEdit>> {
    core::EditPayload edit = DRAVENIL_TRY(plan(open));
    std::vector<core::NewEdit> edits;
    edits.push_back(core::NewEdit{std::move(edit)});
    return edits;
  });
}

}  // namespace dravenil::session
