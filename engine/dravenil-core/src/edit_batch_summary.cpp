#include "edit_batch_summary.h"

#include "dravenil-core/edit_row.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dravenil::core {
namespace {

std::uint32_t saturated(std::size_t count) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// Whether the row gives speech to a participant, which makes a batch with a
// retire a merge rather than a deletion.
bool moves_to_participant(const EditPayload& payload) {
  if (const auto* p = payload.get_if<RetirePayload>()) return p->into.has_value();
  if (const auto* p = payload.get_if<RebindPayload>()) return p->to.has_value();
  if (const auto* p = payload.get_if<ReassignTrackPayload>()) return p->to.has_value();
  if (const auto* p = payload.get_if<AssignSpeakerPayload>()) return p->participant.has_value();
  return false;
}

BatchKind kind_of_rows(std::span<const EditRow> rows) {
  if (rows.empty()) return BatchKind::mixed;
  const bool retires = std::ranges::any_of(rows, [](const EditRow& row) { return row.kind() == EditKind::retire; });
  if (retires) {
    const bool merges = std::ranges::any_of(rows, [](const EditRow& row) { return moves_to_participant(row.payload); });
    return merges ? BatchKind::merge_speaker : BatchKind::delete_speaker;
  }
  const BatchKind first = batch_kind_of(rows.front().kind());
  for (const EditRow& row : rows.subspan(1))
    if (batch_kind_of(row.kind()) != first) return BatchKind::mixed;
  return first;
}

}  // namespace

BatchKind batch_kind_of(EditKind kind) {
  switch (kind) {
    case EditKind::cut:
      return BatchKind::cut;
    case EditKind::nudge:
      return BatchKind::nudge;
    case EditKind::remove:
      return BatchKind::remove;
    case EditKind::correct:
      return BatchKind::correct;
    case EditKind::assign_speaker:
    case EditKind::rebind:
    case EditKind::retire:
    case EditKind::reassign_track:
      return BatchKind::assign_speaker;
    case EditKind::insert:
      return BatchKind::insert;
    case EditKind::delete_insert:
      return BatchKind::delete_insert;
    case EditKind::clear_overlay:
      return BatchKind::clear_overlay;
    case EditKind::chapter_add:
    case EditKind::chapter_rename:
    case EditKind::chapter_move:
    case EditKind::chapter_remove:
      return BatchKind::chapter;
    case EditKind::dismiss_sound:
      return BatchKind::dismiss_sound;
  }
  return BatchKind::mixed;
}

BatchSummary summarise_batch(const RequestId& id, std::span<const EditRow> rows) {
  const auto cuts = std::ranges::count_if(rows, [](const EditRow& row) { return row.cut_id.has_value(); });
  return BatchSummary{id, kind_of_rows(rows), saturated(static_cast<std::size_t>(cuts)), saturated(rows.size())};
}

}  // namespace dravenil::core
