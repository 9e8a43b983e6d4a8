#include "dravenil-core/transcript/speakers/speaker_lists.h"

#include <algorithm>
#include <unordered_set>
#include <variant>

namespace dravenil::core::transcript::speakers {

Binder Binder::make(std::span<const ParticipantRow> rows, std::span<const ParticipantId> excluded) {
  Binder binder;
  for (const auto& row : rows) {
    if (row.retired) continue;
    if (std::find(excluded.begin(), excluded.end(), row.id) != excluded.end()) continue;
    binder.names.push_back(row.name);
  }
  return binder;
}

std::vector<Speaker> Speaker::of(std::span<const ViewOverlay> overlays) {
  std::vector<Speaker> speakers;
  for (const auto& overlay : overlays) {
    if (const auto* assign = std::get_if<AssignSpeakerPayload>(&overlay.edit))
      speakers.push_back(Speaker{assign->track_id, assign->start, assign->end, assign->participant});
  }
  return speakers;
}

std::vector<FrameSpan> later_spans(std::span<const Speaker> speakers, std::size_t index) {
  std::vector<FrameSpan> spans;
  if (index >= speakers.size()) return spans;
  const TrackId& track = speakers[index].track;
  for (std::size_t i = index + 1; i < speakers.size(); ++i) {
    if (speakers[i].track == track) spans.push_back(FrameSpan{speakers[i].start, speakers[i].end});
  }
  return spans;
}

std::vector<FrameSpan> subtract(std::span<const FrameSpan> pairs, FrameSpan span) {
  std::vector<FrameSpan> pieces;
  for (const auto& pair : pairs) {
    const FrameSpan left{pair.from, std::min(span.from, pair.to)};
    const FrameSpan right{std::max(pair.from, span.to), pair.to};
    if (left.from < left.to) pieces.push_back(left);
    if (right.from < right.to) pieces.push_back(right);
  }
  return pieces;
}

std::vector<RunSlot> prunable(const StoredRuns& runs, const TrackId& track, const std::optional<SpeakerRunId>& current,
                              std::span<const BindingRow> bindings, const std::set<RunSlot>& in_use) {
  std::unordered_set<SpeakerRunId> stale;
  for (const auto& [id, record] : runs) {
    if (record.run.track_id == track && id != current) stale.insert(id);
  }
  std::vector<RunSlot> pairs;
  for (const auto& binding : bindings) {
    RunSlot pair{binding.run_id, binding.slot};
    if (stale.contains(binding.run_id) && !in_use.contains(pair)) pairs.push_back(std::move(pair));
  }
  return pairs;
}

std::optional<SpeakerRunId> newest_matching_run(const StoredRuns& runs, const TrackId& track,
                                                const SpeakerRunKey& key) {
  const RunRecord* newest = nullptr;
  for (const auto& [id, record] : runs) {
    if (!record.run.answers(track, key)) continue;
    if (newest == nullptr || record.run.created_at >= newest->run.created_at) newest = &record;
  }
  if (newest == nullptr) return std::nullopt;
  return newest->run.id;
}

std::vector<std::pair<TrackId, std::optional<ParticipantId>>> track_reassignments(
    std::span<const TrackId> tracks, const std::optional<ParticipantId>& target) {
  std::vector<std::pair<TrackId, std::optional<ParticipantId>>> pairs;
  pairs.reserve(tracks.size());
  for (const auto& track : tracks) pairs.emplace_back(track, target);
  return pairs;
}

}  // namespace dravenil::core::transcript::speakers
