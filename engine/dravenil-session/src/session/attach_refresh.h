#pragma once

// The track list after a recording is attached: the session reloads its
// tracks from the database, but a track whose cache is being rebuilt keeps its
// in-memory form, so that the rebuild's state and the open cache carry over.

#include <vector>

#include "session/tracks.h"

namespace dravenil::session::media {
struct Imports;
}

namespace dravenil::session {

// Each of `loaded`, in order, unless `imports` hold a cache rebuild for its id
// and `previous` has a track of that id: that previous track (taken out of
// `previous`) then stands in its place.
std::vector<Track> attach_refresh(std::vector<Track> previous, std::vector<Track> loaded,
                                  const media::Imports& imports);

}  // namespace dravenil::session
