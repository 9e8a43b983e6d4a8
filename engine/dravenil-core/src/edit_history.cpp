#include "dravenil-core/edit_history.h"

#include "edit_batch_summary.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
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

void History::touched(std::span<const EditRow> rows) {
  // Process-wide, so that histories copied from one another and then changed
  // apart never share a generation.
  static std::atomic<std::uint64_t> generations{0};
  if (std::ranges::any_of(rows, [](const EditRow& row) { return !is_cut_kind(row.kind()); }))
    non_cut_generation_ = generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

void History::index(EditRow row) {
  const std::size_t position = rows_.size();
  auto [it, inserted] = batches_.try_emplace(row.batch_id, position, position + 1);
  if (!inserted) it->second.second = position + 1;
  if (row.cut_id) cut_rows_[*row.cut_id].push_back(position);
  rows_.push_back(std::move(row));
}

void History::apply(const EditRow& row) {
  // Rows without a cut id change no cut.
  if (!row.cut_id) return;
  const CutId& id = *row.cut_id;
  if (auto it = active_.find(id); it != active_.end()) order_.erase(id, it->second);
  replay::apply(active_, row);
  if (auto it = active_.find(id); it != active_.end()) order_.insert(id, it->second);
}

void History::replay_cut(const CutId& id, EditId cursor) {
  ActiveCuts replayed;
  if (auto rows = cut_rows_.find(id); rows != cut_rows_.end()) {
    for (std::size_t p : rows->second) {
      const EditRow& row = rows_[p];
      if (row.seq > cursor) break;
      if (row.live()) replay::apply(replayed, row);
    }
  }
  if (auto it = active_.find(id); it != active_.end()) {
    order_.erase(id, it->second);
    active_.erase(it);
  }
  if (auto it = replayed.find(id); it != replayed.end()) {
    order_.insert(id, it->second);
    active_.insert_or_assign(id, it->second);
  }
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
    apply(row);
    cursor_ = row.seq;
    written.rows.push_back(row);
    index(std::move(row));
  }
  touched(written.rows);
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
  for (const CutId& id : cuts) replay_cut(id, cursor);
  touched(range_rows(*range));

  cursor_ = cursor;
  return CursorMove{cursor_, this->cursor()};
}

Result<CursorMove> History::redo() {
  auto range = batch_range_at(next_live_position());
  if (!range) return std::unexpected(EngineError::NothingToRedo{});
  for (const EditRow& row : range_rows(*range)) {
    apply(row);
    cursor_ = row.seq;
  }
  touched(range_rows(*range));
  return CursorMove{cursor_, cursor()};
}

void History::rollback(const Mark& mark) {
  if (mark.rows >= rows_.size()) return;
  const EditId first = rows_[mark.rows].seq;

  // Rows live at the mark that a later recording superseded: those after the
  // mark's cursor whose superseding row is being taken back.
  for (std::size_t p = lower_position(EditId{mark.cursor.value + 1}); p < mark.rows; ++p) {
    std::optional<EditId>& by = rows_[p].superseded_by_seq;
    if (by && *by >= first) by.reset();
  }

  std::vector<CutId> cuts;
  for (std::size_t p = rows_.size(); p-- > mark.rows;) {
    const EditRow& row = rows_[p];
    if (auto it = batches_.find(row.batch_id); it != batches_.end()) {
      if (it->second.first >= mark.rows)
        batches_.erase(it);
      else
        it->second.second = std::min(it->second.second, mark.rows);
    }
    if (!row.cut_id) continue;
    cuts.push_back(*row.cut_id);
    if (auto it = cut_rows_.find(*row.cut_id); it != cut_rows_.end()) {
      it->second.pop_back();
      if (it->second.empty()) cut_rows_.erase(it);
    }
  }
  touched(std::span<const EditRow>(rows_).subspan(mark.rows));
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(mark.rows), rows_.end());
  cursor_ = mark.cursor;
  // Each cut the recordings touched is again the replay of its own rows.
  for (const CutId& id : cuts) replay_cut(id, cursor_);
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

}  // namespace dravenil::core
