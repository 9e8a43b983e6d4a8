#pragma once

// The Info frame that opens every stream: a frame of the stream's own format
// whose side-information area holds a Xing-style "Info" header (frame and
// byte counts, a 100-entry seek table) and a LAME-style extension (encoder
// delay and tail padding for gapless playback, the music CRC and the tag's
// own CRC). TagStats follows the audio frames as they are emitted; tag_frame
// builds the frame once the stream is finished.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace dravenil::mp3::codec::header {
struct FrameHeader;
}

namespace dravenil::mp3::codec::encode::lametag {

// CRC-16/ARC: polynomial 0x8005 bit-reflected, initial value 0, no final XOR.
std::uint16_t crc16(std::uint16_t crc, std::span<const std::uint8_t> bytes);

class TagStats {
 public:
  // `info_length` is the Info frame's own length; the byte count includes it.
  explicit TagStats(std::uint64_t info_length);

  // Counts one emitted audio frame; fails with "frame count" or "byte count"
  // when a four-byte field of the tag would overflow.
  std::expected<void, std::string_view> add_frame(std::span<const std::uint8_t> frame);

  // The byte count (Info frame included) after audio frame (j + 1) × stride.
  const std::vector<std::uint64_t>& positions() const { return positions_; }
  std::uint64_t bytes() const { return bytes_; }
  std::uint32_t frames() const { return frames_; }
  std::uint32_t stride() const { return stride_; }
  std::uint16_t crc() const { return crc_; }

  // Positions kept before they are thinned to every other one.
  static constexpr std::size_t max_positions = 400;

 private:
  std::vector<std::uint64_t> positions_;
  std::uint64_t bytes_;
  std::uint32_t frames_ = 0;
  std::uint32_t stride_ = 1;
  std::uint32_t counter_ = 0;
  std::uint16_t crc_ = 0;
};

// The five characters after "LAME" in the encoder string.
inline constexpr std::string_view encoder_name = "Drvnl";

// The Info frame for the finished stream: header without padding, delay and
// padding in samples (each at most 4095, else "gapless fields"), exactly the
// header's frame length.
std::expected<std::vector<std::uint8_t>, std::string_view> tag_frame(const header::FrameHeader& header,
                                                                     const TagStats& stats, std::uint32_t delay,
                                                                     std::uint32_t padding);

}  // namespace dravenil::mp3::codec::encode::lametag
