#pragma once

// What a track's alignment is about: the track's media content and the stored
// transcript being aligned. An alignment made for one source says nothing
// about another; two sources are equal when all three parts are.

#include <cstddef>
#include <functional>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::transcript::alignment {

struct Source {
  core::ContentHash content_hash;
  core::TrackId track;
  core::TranscriptId transcript;

  friend bool operator==(const Source&, const Source&) = default;
};

}  // namespace dravenil::session::transcript::alignment

template <>
struct std::hash<dravenil::session::transcript::alignment::Source> {
  std::size_t operator()(const dravenil::session::transcript::alignment::Source& source) const noexcept {
    // The transcript id alone nearly always tells sources apart.
    return std::hash<dravenil::core::TranscriptId>{}(source.transcript) ^
           (std::hash<dravenil::core::TrackId>{}(source.track) << 1);
  }
};
