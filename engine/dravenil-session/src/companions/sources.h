#pragma once

// The fingerprint of what companion files (transcripts, chapters) are made
// from: the tracks with their stored transcripts and speaker runs, the stamps
// of the transcript store's entries and the participants' names. Each
// companion record keeps the fingerprint it was written at; when the project's
// fingerprint moves, the files are stale.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dravenil-core/ids.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::companions {

struct SourceTrack {
  core::TrackId track;
  // The track's stored transcript, if any.
  std::optional<core::TranscriptId> transcript;
  // The speaker run in force for the track, if any.
  std::optional<core::SpeakerRunId> run;
};

struct SourceParticipant {
  core::ParticipantId id;
  std::string name;
};

// The 64-bit FNV-1a hash of `text`'s bytes.
std::uint64_t fnv1a(std::string_view text);

// The hash of one compact JSON document of three arrays: one [track,
// transcript, run] per track in order (absent ones null), the stamps sorted
// ascending, and one [id, name] per participant in order.
std::uint64_t fingerprint(std::span<const SourceTrack> tracks, std::span<const std::uint64_t> stamps,
                          std::span<const SourceParticipant> participants);

// The fingerprint of the open project now. Under the core lock.
std::uint64_t sources(const Open& open);

}  // namespace dravenil::session::companions
