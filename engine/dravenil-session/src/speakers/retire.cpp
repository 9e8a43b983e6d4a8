#include "speakers/retire.h"

#include <algorithm>
#include <variant>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_row.h"
#include "dravenil-core/transcript/speakers/detected_name.h"
#include "dravenil-core/transcript/speakers/speaker_lists.h"
#include "session/open.h"

namespace dravenil::session::speakers::retire {

namespace {

using core::transcript::speakers::ParticipantRow;
using core::transcript::speakers::RunSlot;

// Every participant a speaker edit of the history names, applied or not.
std::set<core::ParticipantId> named_by_edits(const core::History& history) {
  std::set<core::ParticipantId> named;
  const auto add = [&](const std::optional<core::ParticipantId>& id) {
    if (id) named.insert(*id);
  };
  for (const core::EditRow& row : history.rows()) {
    std::visit(
        [&](const auto& payload) {
          using P = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<P, core::AssignSpeakerPayload>) {
            add(payload.participant);
          } else if constexpr (std::is_same_v<P, core::RebindPayload> ||
                               std::is_same_v<P, core::ReassignTrackPayload>) {
            add(payload.from);
            add(payload.to);
          } else if constexpr (std::is_same_v<P, core::RetirePayload>) {
            add(payload.participant);
            add(payload.into);
          }
        },
        row.payload.value);
  }
  return named;
}

const ParticipantRow* participant_row(const Open& open, const core::ParticipantId& id) {
  const auto found = std::ranges::find(open.participants, id, &ParticipantRow::id);
  return found == open.participants.end() ? nullptr : &*found;
}

std::size_t tracks_assigned(const Open& open, const core::ParticipantId& id) {
  return static_cast<std::size_t>(
      std::ranges::count_if(open.tracks, [&](const Track& track) { return track.row.participant == id; }));
}

}  // namespace

std::optional<core::ParticipantId> import_created(const Open& open, const core::TrackId& track_id) {
  const Track* track = open.tracks.find(track_id);
  if (track == nullptr || !track->row.participant) return std::nullopt;
  const core::ParticipantId id = *track->row.participant;
  const ParticipantRow* row = participant_row(open, id);
  if (row == nullptr || row->retired || row->name != track->row.name) return std::nullopt;
  if (tracks_assigned(open, id) != 1 || named_by_edits(open.history).contains(id)) return std::nullopt;
  return id;
}

std::vector<core::ParticipantId> provisional_unbound(const Open& open, const core::SpeakerRunId& previous,
                                                     const std::set<core::ParticipantId>& keep) {
  const std::set<core::ParticipantId> named = named_by_edits(open.history);
  std::vector<core::ParticipantId> retiring;
  for (const auto& binding : open.speakers.bindings) {
    if (binding.run_id != previous || !binding.participant_id) continue;
    const core::ParticipantId id = *binding.participant_id;
    if (keep.contains(id) || named.contains(id) || std::ranges::find(retiring, id) != retiring.end()) continue;
    const ParticipantRow* row = participant_row(open, id);
    if (row == nullptr || row->retired || !core::transcript::speakers::is_detected_name(row->name)) continue;
    if (tracks_assigned(open, id) != 0) continue;
    retiring.push_back(id);
  }
  return retiring;
}

std::vector<RunSlot> prunable(const Open& open, const core::TrackId& track, const core::SpeakerRunId& keep) {
  std::set<RunSlot> rebound;
  for (const core::EditRow& row : open.history.rows()) {
    if (const auto* rebind = std::get_if<core::RebindPayload>(&row.payload.value)) {
      rebound.emplace(rebind->run_id, rebind->slot);
    }
  }
  return core::transcript::speakers::prunable(open.speakers.runs, track, keep, open.speakers.bindings, rebound);
}

}  // namespace dravenil::session::speakers::retire
