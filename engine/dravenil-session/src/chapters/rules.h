#pragma once

// The checks a chapter command makes before it commits, and the output
// timeline its default titles are computed on.

#include <string>
#include <string_view>

#include "dravenil-core/chapter_anchor.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::core {
class History;
}

namespace dravenil::session {
class Tracks;
}

namespace dravenil::session::chapters {

// A head anchor always passes; a word anchor must name a track of the session
// whose length is known (Track::length) and start before its end, else
// InvalidAnchor.
core::Result<void> check_anchor(const Tracks& tracks, const core::ChapterAnchor& anchor);

// The title trimmed of white space; InvalidSetting naming chapter_title when
// nothing is left or it holds a line or paragraph break or NUL.
core::Result<std::string> checked(std::string_view title);

// The session's output timeline: the history projected over the longest
// track (usable frames of a recorded track, decoded frames of an imported one).
core::edl::Timeline timeline(const core::History& history, const Tracks& tracks);

}  // namespace dravenil::session::chapters
