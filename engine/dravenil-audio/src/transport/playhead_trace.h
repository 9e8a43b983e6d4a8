#pragma once

// Where a playhead of one edited programme lands in another: through the
// source frame it plays, so an edit keeps the listener at the same point of
// the recording.

#include <cstdint>

#include "dravenil-core/edl/edl.h"

namespace dravenil::audio {

struct Traced {
  // The programme frame in the new programme.
  std::uint64_t position = 0;
  // Old audio right after the playhead that the new programme cut.
  std::uint64_t skipped = 0;
  // Audio after the landing point that both programmes play alike (past
  // `skipped` in the old one).
  std::uint64_t common = 0;

  friend bool operator==(const Traced&, const Traced&) = default;
};

// Maps programme frame `p` of `old` into `now`. A playhead past the old
// programme stands at the end of its last kept range. Where the common audio
// reaches the end of a kept range in both programmes at once, it is extended
// over the following ranges while they are identical in both and it is below
// `limit`, stopping after the first pair that starts alike but differs in
// length.
Traced trace(const core::edl::Playlist& old, const core::edl::Playlist& now, std::uint64_t p, std::uint64_t limit);

}  // namespace dravenil::audio
