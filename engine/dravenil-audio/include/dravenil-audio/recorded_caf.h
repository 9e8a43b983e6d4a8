#pragma once

// The fixed 68-byte header of the CAF files that recording writes into a
// project package: mono little-endian 32-bit float at the project's rate,
// followed directly by the samples. While a take is written the data size is
// open (−1); once sealed it is 4 + 4 × frames (the edit count and the samples).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace dravenil::audio::recorded_caf {

inline constexpr std::size_t header_size = 68;

// The header bytes for `rate`; sealed with `frames` frames, or open. A frame
// count whose size would not fit (2^62 − 1 and above) gives the open form.
std::array<std::uint8_t, header_size> header(std::uint32_t rate, bool sealed, std::uint64_t frames);

struct CafExtent {
  std::uint64_t frames = 0;
  std::uint8_t trailing_bytes = 0;  // bytes after the last whole sample, 0 to 3
  bool sealed = false;
  bool operator==(const CafExtent&) const = default;
};

// What a file of `length` bytes whose first 68 bytes are `first` holds, or
// nothing when the header is not the recorded header for `rate` (open, or
// sealed for exactly that length).
std::optional<CafExtent> inspect(std::span<const std::uint8_t, header_size> first, std::uint64_t length,
                                 std::uint32_t rate);

}  // namespace dravenil::audio::recorded_caf
