#pragma once

// Playlists written as their kept source ranges, for the transport tests.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "dravenil-core/edl/edl.h"

namespace dravenil::audio::testing {

// Hard joins (no crossfades) between the given [start, end) source ranges.
inline core::edl::Playlist kept(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> ranges) {
  core::edl::Playlist p{{}, {}, core::Frames{0}};
  std::uint64_t at = 0;
  for (auto [s, e] : ranges) {
    if (!p.ranges.empty()) {
      p.joins.push_back(core::edl::Join{core::Frames{at}, p.ranges.back().end, core::Frames{s}, core::Frames{0}});
    }
    p.ranges.push_back(core::edl::KeptRange{core::Frames{s}, core::Frames{e}});
    at += e - s;
  }
  p.output_length = core::Frames{at};
  return p;
}

}  // namespace dravenil::audio::testing
