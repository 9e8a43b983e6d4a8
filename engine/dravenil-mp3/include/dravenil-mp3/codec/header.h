#pragma once

// The 4-byte header of a constant-bitrate MPEG-1 Layer III frame without CRC,
// and the byte sizes every other layer derives from it.

#include <cstdint>

namespace dravenil::mp3::codec::header {

struct FrameHeader {
  std::uint32_t bitrate = 128;  // kbit/s
  std::uint32_t sample_rate = 44100;
  std::uint8_t emphasis = 0;
  // 0 joint stereo without mid/side, 1 joint stereo with mid/side, 2 mono.
  std::uint8_t mode = 0;
  bool padding = false;
  bool copyright = false;
  bool original = true;

  // The header word; callers store it most significant byte first.
  std::uint32_t to_bytes() const;

  bool mono() const { return mode == 2; }
  std::uint32_t channels() const { return mono() ? 1 : 2; }
  // L: floor(bitrate × 144000 / sample_rate) plus the padding byte.
  std::uint32_t frame_length() const;
  // S: header plus side information, 21 bytes in mono and 36 in stereo.
  std::uint32_t head_length() const { return mono() ? 21 : 36; }
  // D = L − S, the frame's own main-data area (0 when the frame is shorter).
  std::uint32_t main_data_length() const;
};

}  // namespace dravenil::mp3::codec::header
