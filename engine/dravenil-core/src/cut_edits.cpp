// The history's single cut commands: cut, nudge and restore, each a one-row
// batch that a repeated request id answers without writing.

#include "dravenil-core/edit_history.h"

#include "dravenil-core/try.h"

#include <fmt/core.h>

namespace dravenil::core {
namespace {

// The edges a cut or nudge row set.
EditedCut edited(const EditRow& row) {
  if (const auto* cut = std::get_if<CutPayload>(&row.payload.value)) return {row.seq, cut->cut};
  if (const auto* nudge = std::get_if<NudgePayload>(&row.payload.value)) return {row.seq, nudge->cut};
  return {row.seq, Cut{}};
}

}  // namespace

Result<const EditRow*> History::repeated_row(const RequestId& request_id, const CutId& cut_id, EditKind kind) const {
  const auto earlier = batch(request_id);
  if (!earlier) return nullptr;
  if (earlier->size() == 1) {
    const EditRow& row = earlier->front();
    if (row.kind() == kind && row.cut_id == cut_id) return &row;
  }
  return std::unexpected(EngineError::RequestIdReused{request_id});
}

EngineError History::inactive(const CutId& cut_id) const {
  if (cut_rows_.contains(cut_id)) return EngineError::CutNotActive{cut_id};
  return EngineError::UnknownCut{};
}

Result<std::optional<EditedCut>> History::check_cut(const RequestId& request_id, const CutId& cut_id) const {
  const EditRow* repeated = DRAVENIL_TRY(repeated_row(request_id, cut_id, EditKind::cut));
  if (repeated) return edited(*repeated);

  if (active_.contains(cut_id)) {
    // Answered as first cut, not as nudged since.
    const auto rows = cut_rows_.find(cut_id);
    if (rows == cut_rows_.end() || rows->second.empty() || rows_[rows->second.front()].kind() != EditKind::cut)
      return std::unexpected(
          EngineError::SessionCorrupt{fmt::format("active cut {} has no cut edit", cut_id.to_string())});
    return edited(rows_[rows->second.front()]);
  }
  if (cut_rows_.contains(cut_id)) return std::unexpected(EngineError::CutNotActive{cut_id});
  return std::nullopt;
}

Result<Recorded<EditedCut>> History::record_cut(const RequestId& request_id, const CutId& cut_id, Cut cut,
                                                CutHint hint) {
  const std::optional<EditedCut> checked = DRAVENIL_TRY(check_cut(request_id, cut_id));
  if (checked) return Recorded<EditedCut>{*checked, std::nullopt};

  std::vector<Edit> edits;
  edits.emplace_back(cut_id, CutPayload{cut, hint});
  Append written = append(request_id, std::move(edits));
  return Recorded<EditedCut>{{written.rows.front().seq, cut}, std::move(written)};
}

Result<std::optional<EditedCut>> History::check_nudge(const RequestId& request_id, const CutId& cut_id) const {
  const EditRow* repeated = DRAVENIL_TRY(repeated_row(request_id, cut_id, EditKind::nudge));
  if (repeated) return edited(*repeated);
  if (active_.contains(cut_id)) return std::nullopt;
  return std::unexpected(inactive(cut_id));
}

Result<Recorded<EditedCut>> History::record_nudge(const RequestId& request_id, const CutId& cut_id, Cut cut) {
  const std::optional<EditedCut> checked = DRAVENIL_TRY(check_nudge(request_id, cut_id));
  if (checked) return Recorded<EditedCut>{*checked, std::nullopt};

  std::vector<Edit> edits;
  edits.emplace_back(cut_id, NudgePayload{cut});
  Append written = append(request_id, std::move(edits));
  return Recorded<EditedCut>{{written.rows.front().seq, cut}, std::move(written)};
}

Result<std::optional<EditId>> History::check_remove(const RequestId& request_id, const CutId& cut_id) const {
  const EditRow* repeated = DRAVENIL_TRY(repeated_row(request_id, cut_id, EditKind::remove));
  if (repeated) return repeated->seq;
  if (active_.contains(cut_id)) return std::nullopt;
  return std::unexpected(inactive(cut_id));
}

Result<Recorded<EditId>> History::record_remove(const RequestId& request_id, const CutId& cut_id) {
  if (auto repeated = DRAVENIL_TRY(check_remove(request_id, cut_id))) return Recorded<EditId>{*repeated, std::nullopt};

  std::vector<Edit> edits;
  edits.emplace_back(cut_id, RemovePayload{});
  Append written = append(request_id, std::move(edits));
  return Recorded<EditId>{written.rows.front().seq, std::move(written)};
}

}  // namespace dravenil::core
