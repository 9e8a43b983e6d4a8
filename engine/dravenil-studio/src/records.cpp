#include "records.h"

#include <algorithm>

namespace dravenil::studio::records {

namespace {

bool same_slot(const core::StudioRecord& record, const core::TrackId& track, core::StudioStage stage) {
  return record.track_id == track && record.stage == stage;
}

}  // namespace

std::expected<std::vector<core::StudioRecord>, StudioError> replace_pending(std::span<const core::StudioRecord> records,
                                                                            const core::StudioRecord& record) {
  const auto refused = [] { return std::unexpected(StudioError::input("invalid pending cache transition")); };
  if (record.state != core::StudioCacheState::pending) return refused();
  const bool effective_twin = std::ranges::any_of(records, [&](const core::StudioRecord& other) {
    return same_slot(other, record.track_id, record.stage) && other.key == record.key &&
           other.state == core::StudioCacheState::effective;
  });
  if (effective_twin) return refused();

  std::vector<core::StudioRecord> kept;
  kept.reserve(records.size() + 1);
  for (const core::StudioRecord& other : records)
    if (!(same_slot(other, record.track_id, record.stage) && other.state == core::StudioCacheState::pending))
      kept.push_back(other);
  kept.push_back(record);
  return kept;
}

std::expected<Published, StudioError> publish(std::span<const core::StudioRecord> records, const core::TrackId& track,
                                              core::StudioStage stage, const core::ContentHash& key) {
  const auto pending = std::ranges::find_if(records, [&](const core::StudioRecord& record) {
    return same_slot(record, track, stage) && record.key == key && record.state == core::StudioCacheState::pending;
  });
  if (pending == records.end()) return std::unexpected(StudioError::input("no matching pending cache"));

  Published out;
  core::StudioRecord promoted = *pending;
  promoted.state = core::StudioCacheState::effective;
  for (const core::StudioRecord& record : records) {
    if (!same_slot(record, track, stage)) {
      out.records.push_back(record);
    } else if (record.state == core::StudioCacheState::effective && !out.displaced) {
      out.displaced = record;
    }
  }
  out.records.push_back(std::move(promoted));
  return out;
}

}  // namespace dravenil::studio::records
