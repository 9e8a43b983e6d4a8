#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::header {

namespace {

std::uint32_t bitrate_index(std::uint32_t kbps) {
  constexpr std::uint32_t rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  for (std::uint32_t i = 0; i < 14; ++i) {
    if (rates[i] == kbps) return i + 1;
  }
  return 0;
}

std::uint32_t sample_rate_code(std::uint32_t rate) {
  switch (rate) {
    case 48000:
      return 1;
    case 32000:
      return 2;
    case 0:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

std::uint32_t FrameHeader::to_bytes() const {
  // Sync, MPEG-1, Layer III and "no CRC" make the constant 0xFFFB prefix.
  std::uint32_t word = 0xFFFBu << 16;
  word |= bitrate_index(bitrate) << 12;
  word |= sample_rate_code(sample_rate) << 10;
  word |= static_cast<std::uint32_t>(padding) << 9;
  const std::uint32_t channel_mode = mono() ? 3 : 1;
  word |= channel_mode << 6;
  // Mode extension: mid/side in the upper bit, intensity stereo never.
  word |= static_cast<std::uint32_t>(mode & 1u) << 5;
  word |= static_cast<std::uint32_t>(copyright) << 3;
  word |= static_cast<std::uint32_t>(original) << 2;
  word |= emphasis & 3u;
  return word;
}

std::uint32_t FrameHeader::frame_length() const {
  if (sample_rate == 0) return 0;
  const auto base = static_cast<std::uint64_t>(bitrate) * 144000u / sample_rate;
  return static_cast<std::uint32_t>(base) + (padding ? 1u : 0u);
}

std::uint32_t FrameHeader::main_data_length() const {
  const std::uint32_t length = frame_length();
  return length < head_length() ? 0 : length - head_length();
}

}  // namespace dravenil::mp3::codec::header
