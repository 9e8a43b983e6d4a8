#pragma once

// How a refresh of the derived transcript state (or of its pause set) ended.

#include <variant>

#include "dravenil-core/ids.h"

namespace dravenil::session::transcript::refresh {

// The epoch was published, or there was nothing to do (no session rate yet).
struct Refreshed {
  friend bool operator==(const Refreshed&, const Refreshed&) = default;
};
// Reading that track's audio failed; nothing was published. The caller takes
// the track offline and refreshes again.
struct TrackUnreadable {
  core::TrackId track;
  friend bool operator==(const TrackUnreadable&, const TrackUnreadable&) = default;
};
// Any other failure while deriving; the previous epoch stays published.
struct DerivationFailed {
  friend bool operator==(const DerivationFailed&, const DerivationFailed&) = default;
};

using RefreshOutcome = std::variant<Refreshed, TrackUnreadable, DerivationFailed>;

}  // namespace dravenil::session::transcript::refresh
