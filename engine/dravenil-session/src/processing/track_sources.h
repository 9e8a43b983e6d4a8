#pragma once

// Which audio each session track plays in the studio's per-track views: the
// rows the loudness badge compares to see whether the programme changed, and
// the rows keying the studio preview. Both keep track order and take a
// track's first processed, effective record.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"

namespace dravenil::session {
class Tracks;
}

namespace dravenil::session::processing {

// The unprocessed source audio, or the processed cache of this key.
using TrackSource = std::optional<core::ContentHash>;

struct BadgeRow {
  core::TrackId track;
  core::ContentHash content;
  std::uint64_t frames = 0;
  bool decoded = false;
  TrackSource source;

  friend bool operator==(const BadgeRow&, const BadgeRow&) = default;
};

// What the preview plays of a track: nothing processed, the processed cache
// of a key, or the source audio with the live lane gains.
struct NoRecord {
  friend bool operator==(const NoRecord&, const NoRecord&) = default;
};
struct LiveGain {
  friend bool operator==(const LiveGain&, const LiveGain&) = default;
};
using PreviewEffective = std::variant<NoRecord, core::ContentHash, LiveGain>;

struct PreviewSource {
  PreviewEffective effective;
  core::TrackId track;
  core::ContentHash content;
  bool decoded = false;

  friend bool operator==(const PreviewSource&, const PreviewSource&) = default;
};

std::vector<BadgeRow> badge_rows(const Tracks& tracks, std::span<const core::StudioRecord> records);
std::vector<PreviewSource> preview_sources(const Tracks& tracks, std::span<const core::StudioRecord> records);

}  // namespace dravenil::session::processing
