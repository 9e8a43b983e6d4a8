#include "transcript/epoch/effective_overlays.h"

#include <algorithm>
#include <utility>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/history_rows.h"

namespace dravenil::session::transcript::effective {
namespace {

// The rows in effect: not superseded and not undone.
template <class Visit>
void for_each_applied(const core::History& history, Visit&& visit) {
  const core::EditId cursor = history.cursor_seq();
  for (const core::EditRow& row : history.rows()) {
    if (row.seq > cursor) break;
    if (row.live()) visit(row);
  }
}

}  // namespace

std::vector<core::ViewOverlay> effective_overlays(const core::History& history,
                                                  const std::unordered_set<core::JobId>& stored_jobs) {
  struct Collected {
    core::ViewOverlay overlay;
    core::TrackId track;
  };
  std::vector<Collected> collected;
  for_each_applied(history, [&](const core::EditRow& row) {
    const core::EditPayload& payload = row.payload;
    if (const auto* p = payload.get_if<core::CorrectPayload>()) {
      collected.push_back({core::ViewOverlay{*p, row.seq}, p->track_id});
    } else if (const auto* p = payload.get_if<core::AssignSpeakerPayload>()) {
      collected.push_back({core::ViewOverlay{*p, row.seq}, p->track_id});
    } else if (const auto* p = payload.get_if<core::InsertPayload>()) {
      collected.push_back({core::ViewOverlay{*p, row.seq}, p->track_id});
    } else if (const auto* p = payload.get_if<core::DeleteInsertPayload>()) {
      auto insert =
          std::ranges::find_if(collected, [&](const Collected& c) { return c.overlay.edit_id == p->edit_id; });
      if (insert != collected.end()) collected.push_back({core::ViewOverlay{*p, row.seq}, insert->track});
    } else if (const auto* p = payload.get_if<core::ClearOverlayPayload>()) {
      if (!stored_jobs.contains(p->job)) return;
      std::erase_if(collected, [&](const Collected& c) {
        return c.track == p->track_id && (std::holds_alternative<core::CorrectPayload>(c.overlay.edit) ||
                                          std::holds_alternative<core::AssignSpeakerPayload>(c.overlay.edit));
      });
    }
  });
  std::vector<core::ViewOverlay> overlays;
  overlays.reserve(collected.size());
  for (Collected& c : collected) overlays.push_back(std::move(c.overlay));
  return overlays;
}

std::shared_ptr<const ViewRows> view_rows(const core::History& history,
                                          const std::unordered_set<core::JobId>& stored_jobs,
                                          std::shared_ptr<const ViewRows> kept) {
  if (kept && kept->generation == history.non_cut_generation() && kept->stored_jobs == stored_jobs.size()) return kept;
  return std::make_shared<const ViewRows>(ViewRows{history.non_cut_generation(), stored_jobs.size(),
                                                   effective_overlays(history, stored_jobs),
                                                   core::dismissed_sounds(history)});
}

}  // namespace dravenil::session::transcript::effective
