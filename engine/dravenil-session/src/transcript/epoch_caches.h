#pragma once

// What the epoch publication keeps between views, each costly piece beside
// the key of what it was made from, and the epoch counter. Lives in the
// transcript store for as long as the session is open.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/ids.h"
#include "dravenil-core/track_snapshot.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"
#include "dravenil-core/units.h"
#include "transcript/audio_key.h"

namespace dravenil::audio {
class TrackCache;
}
namespace dravenil::core {
namespace transcript::alignment {
class AlignmentIndex;
}
}  // namespace dravenil::core

namespace dravenil::session::transcript::epoch {

struct EpochFrames;

// Everything the epoch counter guards.
struct EpochKey {
  struct Cut {
    core::CutId id;
    core::Frames start;
    core::Frames end;
    core::Frames fade;
    friend bool operator==(const Cut&, const Cut&) = default;
  };
  struct Track {
    core::TrackId id;
    core::TrackState state;
    friend bool operator==(const Track&, const Track&) = default;
  };
  std::vector<Cut> cuts;
  std::vector<Track> tracks;
  core::Revision revision;  // the transcript index's
  core::Frames natural_gap;
  core::Frames long_pause;
  bool collapse_pauses = false;
  bool discourse_fillers = false;
  core::Frames session_len;
  std::uint64_t alignment_generation = 0;
  friend bool operator==(const EpochKey&, const EpochKey&) = default;
};

// What the cached alignment index was built from.
struct AlignmentKey {
  std::vector<std::uint64_t> passes;  // creation numbers, in stored order
  std::vector<core::transcript::alignment::BasisSignatureRow> basis;
  std::uint64_t generation = 0;
  friend bool operator==(const AlignmentKey&, const AlignmentKey&) = default;
};

// What the cached frame level cache reads: the audio, and the very reader
// objects (a rebuilt cache is a new reader, whatever its contents).
struct FramesKey {
  project::AudioKey audio;
  std::vector<const audio::TrackCache*> readers;
  friend bool operator==(const FramesKey&, const FramesKey&) = default;
};

// The pieces kept between publications, with their keys; absent until the
// first publication. Lives in the transcript store for the session's life.
struct Caches {
  std::optional<EpochKey> epoch_key;
  std::optional<AlignmentKey> alignment_key;
  std::shared_ptr<const core::transcript::alignment::AlignmentIndex> alignment;
  std::optional<FramesKey> frames_key;
  std::shared_ptr<EpochFrames> frames;
  std::uint64_t epoch = 0;
};

}  // namespace dravenil::session::transcript::epoch
