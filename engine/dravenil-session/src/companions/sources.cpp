#include "companions/sources.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "dravenil-core/json.h"
#include "session/open.h"

namespace dravenil::session::companions {

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t fingerprint(std::span<const SourceTrack> tracks, std::span<const std::uint64_t> stamps,
                          std::span<const SourceParticipant> participants) {
  using TrackItem = std::tuple<core::TrackId, std::optional<core::TranscriptId>, std::optional<core::SpeakerRunId>>;
  using ParticipantItem = std::tuple<core::ParticipantId, std::string>;
  std::tuple<std::vector<TrackItem>, std::vector<std::uint64_t>, std::vector<ParticipantItem>> document;
  auto& [track_items, sorted, participant_items] = document;
  track_items.reserve(tracks.size());
  for (const auto& t : tracks) track_items.emplace_back(t.track, t.transcript, t.run);
  sorted.assign(stamps.begin(), stamps.end());
  std::ranges::sort(sorted);
  participant_items.reserve(participants.size());
  for (const auto& p : participants) participant_items.emplace_back(p.id, p.name);
  try {
    return fnv1a(core::json::to_text(document));
  } catch (...) {
    // Writing fails only when memory runs out: the fingerprint of no bytes.
    return fnv1a({});
  }
}

std::uint64_t sources(const Open& open) {
  const auto& stored = open.transcripts.transcripts;
  std::vector<SourceTrack> tracks;
  tracks.reserve(open.tracks.size());
  const auto& runs = open.speakers.current;
  for (const auto& track : open.tracks) {
    const auto found = stored.find(track.id());
    const auto run = runs.find(track.id());
    tracks.push_back(SourceTrack{track.id(), found == stored.end() ? std::nullopt : std::optional(found->second.id),
                                 run == runs.end() ? std::nullopt : std::optional(run->second)});
  }
  // A stored transcript's row changes whenever its content is replaced.
  std::vector<std::uint64_t> stamps;
  stamps.reserve(stored.size());
  for (const auto& [track, transcript] : stored) stamps.push_back(static_cast<std::uint64_t>(transcript.rowid));
  std::vector<SourceParticipant> participants;
  participants.reserve(open.participants.size());
  for (const auto& row : open.participants) participants.push_back(SourceParticipant{row.id, row.name});
  return fingerprint(tracks, stamps, participants);
}

}  // namespace dravenil::session::companions
