#pragma once

// The AIFF/AIFC pre-reader: the usable frame count of a file, which is the
// COMM chunk's frame count, capped by the sound data the SSND chunk really
// holds. FFmpeg's AIFF reader delivers whatever the SSND chunk holds, so a
// file whose sound data runs past the declared count is cut to that count.
// (FFmpeg reads the AIFC compression types in24 and in32 itself.)

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {
class ArrivingFile;
}

namespace dravenil::audio::aiff {

struct Common {
  std::int16_t channels = 0;
  std::uint32_t frames = 0;
  std::int16_t bits = 0;
  bool has_compression = false;
  std::array<char, 4> compression{};

  // Bytes per sample frame, or nothing for an unknown compression type.
  std::optional<std::uint64_t> frame_bytes() const;
};

struct AiffLayout {
  std::uint64_t frames = 0;
  bool operator==(const AiffLayout&) const = default;
};

// An AiffLayout, nothing when the file is not an AIFF/AIFC this reader takes
// (FFmpeg then reads it unaided), or IoError when the file cannot be opened,
// sized or read. A file still `arriving` counts at its expected length, and
// its bytes are waited for.
core::Result<std::optional<AiffLayout>> read_header(const std::filesystem::path& path,
                                                    const ArrivingFile* arriving = nullptr);

}  // namespace dravenil::audio::aiff
