#pragma once

// One ID3v2.4 frame and its serialised form: four-byte id, synchsafe body
// size, two zero flag bytes, body. Synchsafe sizes carry seven bits per byte,
// so no frame body or tag can pass max_synchsafe bytes.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::exporting::id3 {

inline constexpr std::uint32_t max_synchsafe = 0x0FFF'FFFF;
inline constexpr std::size_t frame_header_len = 10;
// The text encoding byte that leads every text frame: UTF-8.
inline constexpr std::uint8_t utf8 = 0x03;

struct Frame {
  std::array<char, 4> id{};
  std::vector<std::uint8_t> body;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// `id` must have four characters.
Frame text_frame(std::string_view id, std::string_view text);

// InvalidSetting (tag) when the body is too large for a synchsafe size.
core::Result<void> append_frame_bytes(const Frame& frame, std::vector<std::uint8_t>& out);
core::Result<std::vector<std::uint8_t>> frame_bytes(const Frame& frame);

// The four synchsafe bytes of `size`, which must not pass max_synchsafe.
std::array<std::uint8_t, 4> synchsafe(std::uint32_t size);

}  // namespace dravenil::exporting::id3
