#include "speakers/state.h"

#include <algorithm>
#include <variant>

#include "session/tracks.h"

namespace dravenil::session::speakers::state {

namespace {

template <class List, class Key>
auto find_by(List& list, const Key& key, auto key_of) {
  return std::find_if(list.begin(), list.end(), [&](const auto& item) { return key_of(item) == key; });
}

// The participant a track has once the collected entries are applied: its last
// collected entry, else its own.
std::optional<core::ParticipantId> present_participant(const StateWrites& writes, const Track& track) {
  const auto last = std::find_if(writes.tracks.rbegin(), writes.tracks.rend(),
                                 [&](const auto& entry) { return entry.first == track.id(); });
  return last != writes.tracks.rend() ? last->second : track.row.participant;
}

}  // namespace

core::Result<StateWrites> StateWrites::of(std::span<const core::transcript::speakers::ParticipantRow> participants,
                                          const Tracks& tracks, std::span<const core::SpeakerStateChange> changes) {
  StateWrites writes;
  const auto row_id = [](const core::transcript::speakers::ParticipantRow& row) { return row.id; };
  for (const auto& change : changes) {
    if (const auto* retire = std::get_if<core::SpeakerStateChange::RetiredFlag>(&change.value)) {
      std::optional<core::transcript::speakers::ParticipantRow> row;
      if (auto collected = find_by(writes.rows, retire->participant, row_id); collected != writes.rows.end()) {
        row = *collected;
      } else if (auto stored = find_by(participants, retire->participant, row_id); stored != participants.end()) {
        row = *stored;
      }
      if (!row || row->retired == retire->retired) continue;
      std::erase_if(writes.rows,
                    [&](const core::transcript::speakers::ParticipantRow& r) { return r.id == retire->participant; });
      row->retired = retire->retired;
      writes.rows.push_back(std::move(*row));
    } else {
      const auto& reassign = std::get<core::SpeakerStateChange::TrackAssignment>(change.value);
      const Track* track = tracks.find(reassign.track);
      if (track == nullptr) continue;
      if (present_participant(writes, *track) != reassign.from) continue;
      writes.tracks.emplace_back(reassign.track, reassign.to);
    }
  }
  // A retired participant must not be left speaking for a whole track.
  for (const auto& row : writes.rows) {
    if (!row.retired) continue;
    for (const Track& track : tracks) {
      if (present_participant(writes, track) == row.id) {
        return std::unexpected(core::EngineError::ParticipantInUse{});
      }
    }
  }
  return writes;
}

void StateWrites::adopt(std::vector<core::transcript::speakers::ParticipantRow>& participants,
                        Tracks& session_tracks) const {
  for (const auto& row : rows) {
    if (auto stored = std::find_if(participants.begin(), participants.end(),
                                   [&](const core::transcript::speakers::ParticipantRow& p) { return p.id == row.id; });
        stored != participants.end()) {
      *stored = row;
    }
  }
  for (const auto& [id, participant] : tracks) {
    if (Track* track = session_tracks.find(id)) track->row.participant = participant;
  }
}

std::vector<core::NewEdit> merge_rows(const core::transcript::speakers::Bindings& effective,
                                      const core::ParticipantId& participant,
                                      const std::optional<core::ParticipantId>& target,
                                      std::span<const core::TrackId> tracks) {
  std::vector<core::NewEdit> edits;
  for (const auto& [run, slot] : effective.bound_to(participant)) {
    edits.push_back(core::NewEdit{core::EditPayload(core::RebindPayload{{}, run, slot, participant, target})});
  }
  edits.push_back(core::NewEdit{core::EditPayload(core::RetirePayload{{}, participant, target})});
  for (const auto& track : tracks) {
    edits.push_back(core::NewEdit{core::EditPayload(core::ReassignTrackPayload{{}, track, participant, target})});
  }
  return edits;
}

}  // namespace dravenil::session::speakers::state
