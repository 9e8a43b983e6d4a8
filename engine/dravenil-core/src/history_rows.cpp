#include "dravenil-core/history_rows.h"

#include "dravenil-core/edit_history.h"

#include <algorithm>
#include <ranges>

namespace dravenil::core {
namespace {

bool is_overlay_kind(EditKind kind) {
  switch (kind) {
    case EditKind::cut:
    case EditKind::nudge:
    case EditKind::remove:
    case EditKind::chapter_add:
    case EditKind::chapter_rename:
    case EditKind::chapter_move:
    case EditKind::chapter_remove:
      return false;
    default:
      return true;
  }
}

// The rows up to the cursor; rows are ordered by seq.
std::span<const EditRow> applied(const History& history) {
  auto rows = history.rows();
  auto end = std::ranges::upper_bound(rows, history.cursor_seq(), {}, &EditRow::seq);
  return rows.first(static_cast<std::size_t>(end - rows.begin()));
}

}  // namespace

bool surviving(const EditRow& row, EditId cursor) { return row.live() && row.seq <= cursor; }

std::vector<const EditRow*> surviving_overlays(const History& history) {
  std::vector<const EditRow*> rows;
  for (const EditRow& row : applied(history))
    if (row.live() && is_overlay_kind(row.kind())) rows.push_back(&row);
  return rows;
}

std::vector<FrameSpan> dismissed_sounds(const History& history) {
  std::vector<FrameSpan> sounds;
  for (const EditRow& row : applied(history))
    if (const auto* p = row.payload.get_if<DismissSoundPayload>(); p && row.live())
      sounds.push_back(FrameSpan{p->start, p->end});
  return sounds;
}

std::vector<SpeakerStateChange> undo_changes(std::span<const EditRow> batch) {
  std::vector<SpeakerStateChange> changes;
  for (const EditRow& row : batch | std::views::reverse) {
    if (const auto* p = row.payload.get_if<ReassignTrackPayload>())
      changes.push_back({SpeakerStateChange::TrackAssignment{p->to, p->from, p->track}});
    else if (const auto* r = row.payload.get_if<RetirePayload>())
      changes.push_back({SpeakerStateChange::RetiredFlag{false, r->participant}});
  }
  return changes;
}

std::vector<SpeakerStateChange> redo_changes(std::span<const EditRow> batch) {
  std::vector<SpeakerStateChange> changes;
  for (const EditRow& row : batch) {
    if (const auto* p = row.payload.get_if<ReassignTrackPayload>())
      changes.push_back({SpeakerStateChange::TrackAssignment{p->from, p->to, p->track}});
    else if (const auto* r = row.payload.get_if<RetirePayload>())
      changes.push_back({SpeakerStateChange::RetiredFlag{true, r->participant}});
  }
  return changes;
}

}  // namespace dravenil::core
