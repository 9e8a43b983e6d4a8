#pragma once

// Track rows for tests of the open session: an imported track derived from its
// content, and a recorded track derived from its recording input.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/track_row.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::testing {

inline core::ContentHash hash_of_text(std::string_view text) {
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline const core::RequestId kImportRequest = *core::RequestId::parse("40000000-0000-4000-8000-000000000000");
inline const core::RecordingId kTake = *core::RecordingId::parse("50000000-0000-4000-8000-000000000000");

// Decoded to `frames` when given.
inline db::TrackRow imported_row(std::string_view content, std::optional<std::uint64_t> frames, bool resampled = false,
                                 bool downmixed = false) {
  const auto hash = hash_of_text(content);
  std::optional<db::TrackDecoded> decoded;
  if (frames) decoded = db::TrackDecoded{core::Frames{*frames}, resampled, downmixed};
  return db::TrackRow{core::TrackId::from_content_hash(hash),
                      hash,
                      std::string(content),
                      hash.to_string() + ".wav",
                      kImportRequest,
                      core::SampleRate{44100},
                      decoded,
                      std::nullopt,
                      std::nullopt};
}

inline db::TrackRow recorded_row(std::uint32_t ordinal, std::uint64_t usable) {
  const auto hash = hash_of_text("take" + std::to_string(ordinal));
  return db::TrackRow{core::TrackId::from_recording(kTake, ordinal),
                      hash,
                      "Mic",
                      "recordings/r/r-" + std::to_string(ordinal) + ".caf",
                      kImportRequest,
                      core::SampleRate{48000},
                      std::nullopt,
                      std::nullopt,
                      db::TrackOrigin{kTake, ordinal, core::Frames{usable}}};
}

}  // namespace dravenil::session::testing
