#include "dravenil-core/edit_history.h"

#include "edit_batch_summary.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <unordered_set>

namespace dravenil::core {

std::pair<std::optional<CutId>, EditPayload> NewEdit::into_row() const {
  struct Visitor {
    std::pair<std::optional<CutId>, EditPayload> operator()(const CutEdit& edit) const {
      return {CutId::make(), CutPayload{edit.cut, edit.hint}};
    }
    std::pair<std::optional<CutId>, EditPayload> operator()(const RemoveEdit& edit) const {
      return {edit.cut_id, RemovePayload{}};
    }
    std::pair<std::optional<CutId>, EditPayload> operator()(const EditPayload& payload) const {
      return {std::nullopt, payload};
    }
  };
  return std::visit(Visitor{}, value);
}

void History::index(EditRow row) {
  const std::size_t position = rows_.size();
  auto [it, inserted] = batches_.try_emplace(row.batch_id, position, position + 1);
  if (!inserted) it->second.second = position + 1;
  if (row.cut_id) cut_rows_[*row.cut_id].push_back(position);
  rows_.push_back(std::move(row));
}

std::size_t History::lower_position(EditId seq) const {
  auto it = std::ranges::lower_bound(rows_, seq, {}, &EditRow::seq);
  return static_cast<std::size_t>(it - rows_.begin());
}

std::optional<History::Range> History::batch_range_at(std::size_t position) const {
  if (position >= rows_.size()) return std::nullopt;
  auto it = batches_.find(rows_[position].batch_id);
  if (it == batches_.end()) return std::nullopt;
  const Range range = it->second;
  if (range.first >= range.second || range.second > rows_.size()) return std::nullopt;
  return range;
}

std::span<const EditRow> History::range_rows(Range range) const {
  return std::span<const EditRow>(rows_).subspan(range.first, range.second - range.first);
}

std::size_t History::next_live_position() const {
  // Rows after the cursor come in whole batches, so superseded ones are
  // passed over a batch at a time.
  std::size_t position = lower_position(EditId{cursor_.value + 1});
  while (position < rows_.size() && !rows_[position].live()) {
    auto range = batch_range_at(position);
    position = range && range->second > position ? range->second : position + 1;
  }
  return position;
}

Append History::append(const RequestId& request_id, std::vector<Edit> edits) {
  Append written;
  // Nothing to write: superseding rows by a batch that does not exist would
  // leave rows the history could not load again.
  if (edits.empty()) return written;
  const EditId first{rows_.empty() ? 1 : rows_.back().seq.value + 1};

  for (std::size_t p = lower_position(EditId{cursor_.value + 1}); p < rows_.size();) {
    auto range = batch_range_at(p);
    const std::size_t end = range && range->second > p ? range->second : p + 1;
    for (; p < end; ++p) {
      EditRow& row = rows_[p];
      if (!row.live()) continue;
      row.superseded_by_seq = first;
      written.superseded.push_back(row.seq);
    }
  }

  written.rows.reserve(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    EditRow row{
        .seq = EditId{first.value + i},
        .request_id = edit_row_request_id(request_id.uuid(), static_cast<std::uint32_t>(i)),
        .batch_id = request_id,
        .cut_id = edits[i].first,
        .payload = std::move(edits[i].second),
        .superseded_by_seq = std::nullopt,
    };
    replay::apply(active_, row);
    cursor_ = row.seq;
    written.rows.push_back(row);
    index(std::move(row));
  }
  return written;
}

Result<Recorded<BatchRecord>> History::record_batch(const RequestId& request_id, std::vector<NewEdit> edits) {
  if (auto earlier = batch(request_id)) {
    return Recorded<BatchRecord>{BatchRecord{std::vector<EditRow>(earlier->begin(), earlier->end()), request_id},
                                 std::nullopt};
  }
  if (edits.size() >= std::numeric_limits<std::uint32_t>::max()) return std::unexpected(EngineError::InvalidRange{});

  std::vector<Edit> rows;
  rows.reserve(edits.size());
  std::unordered_set<CutId> removed;
  for (const NewEdit& edit : edits) {
    if (const auto* remove = std::get_if<NewEdit::RemoveEdit>(&edit.value)) {
      const CutId& id = remove->cut_id;
      if (removed.contains(id) || !active_.contains(id)) {
        if (removed.contains(id) || cut_rows_.contains(id)) return std::unexpected(EngineError::CutNotActive{id});
        return std::unexpected(EngineError::UnknownCut{});
      }
      removed.insert(id);
    } else if (const auto* payload = std::get_if<EditPayload>(&edit.value); payload && is_cut_kind(payload->kind())) {
      // A cut-kind payload without its cut id would be stored as a row
      // the history cannot load again.
      return std::unexpected(EngineError::InvalidRange{});
    }
    rows.push_back(edit.into_row());
  }

  if (rows.empty()) return Recorded<BatchRecord>{BatchRecord{{}, request_id}, std::nullopt};
  Append written = append(request_id, std::move(rows));
  BatchRecord record{written.rows, request_id};
  return Recorded<BatchRecord>{std::move(record), std::move(written)};
}

std::optional<std::span<const EditRow>> History::batch(const RequestId& request_id) const {
  auto it = batches_.find(request_id);
  if (it == batches_.end()) return std::nullopt;
  const Range range = it->second;
  if (range.first >= range.second || range.second > rows_.size()) return std::nullopt;
  return range_rows(range);
}

Result<CursorMove> History::undo() {
  if (cursor_.value == 0) return std::unexpected(EngineError::NothingToUndo{});
  auto range = batch_range_at(lower_position(cursor_));
  if (!range) return std::unexpected(EngineError::NothingToUndo{});

  std::vector<CutId> cuts;
  for (const EditRow& row : range_rows(*range))
    if (row.cut_id) cuts.push_back(*row.cut_id);

  // The last live row before the batch, passing superseded batches whole.
  EditId cursor{0};
  for (std::size_t p = range->first; p > 0;) {
    const EditRow& row = rows_[p - 1];
    if (row.live()) {
      cursor = row.seq;
      break;
    }
    auto before = batch_range_at(p - 1);
    p = before && before->first < p ? before->first : p - 1;
  }

  // Only the undone batch's cuts change; each is replayed from its own rows.
  for (const CutId& id : cuts) {
    ActiveCuts replayed;
    for (std::size_t p : cut_rows_.at(id)) {
      const EditRow& row = rows_[p];
      if (row.seq > cursor) break;
      if (row.live()) replay::apply(replayed, row);
    }
    if (auto it = replayed.find(id); it != replayed.end())
      active_.insert_or_assign(id, it->second);
    else
      active_.erase(id);
  }

  cursor_ = cursor;
  return CursorMove{cursor_, this->cursor()};
}

Result<CursorMove> History::redo() {
  auto range = batch_range_at(next_live_position());
  if (!range) return std::unexpected(EngineError::NothingToRedo{});
  for (const EditRow& row : range_rows(*range)) {
    replay::apply(active_, row);
    cursor_ = row.seq;
  }
  return CursorMove{cursor_, cursor()};
}

std::span<const EditRow> History::undo_rows() const {
  if (cursor_.value == 0) return {};
  auto range = batch_range_at(lower_position(cursor_));
  return range ? range_rows(*range) : std::span<const EditRow>{};
}

std::span<const EditRow> History::redo_rows() const {
  auto range = batch_range_at(next_live_position());
  return range ? range_rows(*range) : std::span<const EditRow>{};
}

Cursor History::cursor() const {
  Cursor state;
  auto summary = [&](std::span<const EditRow> rows) -> std::optional<BatchSummary> {
    if (rows.empty()) return std::nullopt;
    return summarise_batch(rows.front().batch_id, rows);
  };
  state.undo_batch = summary(undo_rows());
  state.redo_batch = summary(redo_rows());
  state.undoable = state.undo_batch.has_value();
  state.redoable = state.redo_batch.has_value();
  return state;
}

std::vector<CutSnapshot> History::cut_snapshots() const {
  std::vector<CutSnapshot> snapshots;
  snapshots.reserve(active_.size());
  for (const auto& [id, cut] : active_) {
    snapshots.push_back(CutSnapshot{
        .cut_id = id,
        .edit_id = cut.edit_id,
        .start = cut.cut.start,
        .end = cut.cut.end,
        .fade = cut.cut.fade,
        .origin = cut.origin,
        .batch_id = cut.batch_id,
        .source = std::nullopt,
    });
  }
  std::ranges::stable_sort(snapshots, [](const CutSnapshot& a, const CutSnapshot& b) {
    return std::tie(a.start, a.edit_id) < std::tie(b.start, b.edit_id);
  });
  return snapshots;
}

std::vector<Cut> History::other_active_cuts(const CutId& cut_id) const {
  std::vector<Cut> cuts;
  for (const CutSnapshot& s : cut_snapshots())
    if (s.cut_id != cut_id) cuts.push_back(Cut{s.start, s.end, s.fade});
  return cuts;
}

std::vector<Cut> History::active_cuts() const {
  std::vector<Cut> cuts;
  cuts.reserve(active_.size());
  for (const CutSnapshot& s : cut_snapshots()) cuts.push_back(Cut{s.start, s.end, s.fade});
  return cuts;
}

}  // namespace dravenil::core
