// Loading a stored history: every rule the recorder keeps is checked again,
// pass by pass, and the first fault makes the session database corrupt.

#include "dravenil-core/edit_history.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <fmt/core.h>

namespace dravenil::core {
namespace {

constexpr std::uint64_t seq_limit = std::uint64_t{1} << 63;

std::unexpected<EngineError> corrupt(std::string detail) {
  return std::unexpected<EngineError>(EngineError::SessionCorrupt{std::move(detail)});
}

std::optional<std::string> check_order(std::span<const EditRow> rows) {
  EditId previous{0};
  for (const EditRow& row : rows) {
    if (row.seq <= previous || row.seq.value >= seq_limit) return fmt::format("{} follows {}", row.seq, previous);
    previous = row.seq;
  }
  return std::nullopt;
}

std::optional<std::string> check_cut_ids(std::span<const EditRow> rows) {
  for (const EditRow& row : rows)
    if (row.cut_id.has_value() != is_cut_kind(row.kind()))
      return fmt::format("{} ({}) has a wrong cut_id", row.seq, row.kind());
  return std::nullopt;
}

std::optional<std::string> check_supersession(std::span<const EditRow> rows) {
  for (const EditRow& row : rows) {
    if (!row.superseded_by_seq) continue;
    const EditId by = *row.superseded_by_seq;
    const bool exists = std::ranges::binary_search(rows, by, {}, &EditRow::seq);
    if (!exists || by <= row.seq) return fmt::format("{} is superseded by missing {}", row.seq, by);
  }
  return std::nullopt;
}

// The live rows, whatever the cursor, must replay without a cut out of state.
std::optional<std::string> check_live_replay(std::span<const EditRow> rows) {
  ActiveCuts active;
  for (const EditRow& row : rows)
    if (row.live() && !replay::apply(active, row))
      return fmt::format("{} ({}) finds its cut out of state", row.seq, row.kind());
  return std::nullopt;
}

}  // namespace

Result<History> History::from_rows(std::vector<EditRow> rows, EditId cursor) {
  for (auto pass : {check_order, check_cut_ids, check_supersession, check_live_replay})
    if (auto fault = pass(rows)) return corrupt(std::move(*fault));

  History history;
  history.rows_.reserve(rows.size());
  for (EditRow& row : rows) {
    const std::size_t position = history.rows_.size();
    std::size_t k = 0;
    bool continues = true;
    if (auto it = history.batches_.find(row.batch_id); it != history.batches_.end()) {
      const auto [first, end] = it->second;
      k = end - first;
      continues = end == position && k <= std::numeric_limits<std::uint32_t>::max() &&
                  history.rows_[first].superseded_by_seq == row.superseded_by_seq;
    }
    if (!continues || row.request_id != edit_row_request_id(row.batch_id.uuid(), static_cast<std::uint32_t>(k)))
      return corrupt(fmt::format("{} does not continue batch {} as written", row.seq, row.batch_id));
    if (row.cut_id) {
      const bool known = history.cut_rows_.contains(*row.cut_id);
      if (known == (row.kind() == EditKind::cut))
        return corrupt(fmt::format("{} ({}) of cut {} is out of order", row.seq, row.kind(), *row.cut_id));
    }
    history.index(std::move(row));
  }

  if (cursor.value != 0) {
    const std::size_t p = history.lower_position(cursor);
    const auto& all = history.rows_;
    const bool ends_batch = p < all.size() && all[p].seq == cursor && all[p].live() &&
                            (p + 1 == all.size() || all[p + 1].batch_id != all[p].batch_id);
    if (!ends_batch) return corrupt(fmt::format("cursor at {} is not the end of a surviving batch", cursor));
  }

  for (const EditRow& row : history.rows_) {
    if (row.seq > cursor) break;
    if (row.live()) replay::apply(history.active_, row);
  }
  history.order_ = ActiveCutOrder(history.active_);
  history.cursor_ = cursor;
  history.touched(history.rows_);
  return history;
}

}  // namespace dravenil::core
