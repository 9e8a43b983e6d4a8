#pragma once

// The speaker detection commands. The diarizer runs in the application: it
// begins a job for a track, reads the track's audio, appends per-cell slot
// activity (one byte per 10 ms cell, bit n = slot n heard) and publishes it as
// the track's speaker run, binding every supported slot to a participant.
// Begin stores {"job_id","reuse"} and publish the bindings under their request
// ids, so a repeated id answers the first result. The job controls (source,
// read, append, progress, fail, cancel) take only the detection table's lock,
// never the core lock, so a worker feeding activity never waits for edits.

#include <cstdint>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-core/units.h"

namespace dravenil::session::speakers {

struct SpeakerBeginOutcome {
  core::JobId job_id;
  // A stored run with the same key exists: the job needs no activity.
  bool reuse = false;
  core::SessionSnapshot snapshot;
};

// What the diarizer is told about a live job's audio.
struct SpeakerJobSource {
  core::TrackId track;
  std::uint64_t frames = 0;
  std::uint64_t covered_cells = 0;
  std::uint32_t rate = 0;
  friend bool operator==(const SpeakerJobSource&, const SpeakerJobSource&) = default;
};

struct SlotBinding {
  std::uint8_t slot = 0;
  core::ParticipantId participant;
  friend bool operator==(const SlotBinding&, const SlotBinding&) = default;
};

struct SpeakerPublishOutcome {
  // The transcript revision of `snapshot`.
  core::Revision revision;
  core::SpeakerRunId run_id;
  std::vector<SlotBinding> bound;
  bool replaced_import_participant = false;
  core::SessionSnapshot snapshot;
};

}  // namespace dravenil::session::speakers
