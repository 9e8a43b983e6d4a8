#include "dravenil-mp3/codec/encode/lametag.h"

#include <algorithm>
#include <array>

#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::encode::lametag {

namespace {

constexpr std::uint64_t four_byte_limit = std::uint64_t{1} << 32;

const std::array<std::uint16_t, 256>& crc_table() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
      t[i] = static_cast<std::uint16_t>(crc);
    }
    return t;
  }();
  return table;
}

void put_be(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

std::uint16_t crc16(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
  const auto& table = crc_table();
  for (const std::uint8_t byte : bytes) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ byte) & 0xFFu]);
  return crc;
}

TagStats::TagStats(std::uint64_t info_length) : bytes_(info_length) { positions_.reserve(max_positions); }

std::expected<void, std::string_view> TagStats::add_frame(std::span<const std::uint8_t> frame) {
  if (frames_ == 0xFFFFFFFFu) return std::unexpected("frame count");
  frames_ += 1;
  const std::uint64_t length = frame.size();
  if (bytes_ >= four_byte_limit || length >= four_byte_limit - bytes_) return std::unexpected("byte count");
  bytes_ += length;
  crc_ = crc16(crc_, frame);
  counter_ += 1;
  if (counter_ == stride_) {
    counter_ = 0;
    positions_.push_back(bytes_);
    if (positions_.size() == max_positions) {
      // Keep every second position (frames 2·stride, 4·stride, …) and halve
      // the rate at which new ones are taken, so the table stays bounded.
      for (std::size_t i = 0; i < max_positions / 2; ++i) positions_[i] = positions_[2 * i + 1];
      positions_.resize(max_positions / 2);
      stride_ *= 2;
    }
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string_view> tag_frame(const header::FrameHeader& header,
                                                                     const TagStats& stats, std::uint32_t delay,
                                                                     std::uint32_t padding) {
  if (delay > 4095 || padding > 4095) return std::unexpected("gapless fields");
  if (stats.bytes() >= four_byte_limit) return std::unexpected("tag byte count");
  const std::size_t x = header.mono() ? 21 : 36;
  // The tag runs to X + 156. A frame too short to hold it comes out longer
  // than the header's length, which the caller's length check refuses.
  const std::size_t length = std::max<std::size_t>(header.frame_length(), x + 156);

  std::vector<std::uint8_t> out(length, 0);
  put_be(out, 0, header.to_bytes(), 4);
  constexpr std::string_view info = "Info";
  std::copy(info.begin(), info.end(), out.begin() + static_cast<std::ptrdiff_t>(x));
  put_be(out, x + 4, 15, 4);  // frames, bytes, seek table and quality present
  put_be(out, x + 8, stats.frames(), 4);
  put_be(out, x + 12, stats.bytes(), 4);

  const auto& positions = stats.positions();
  const std::uint64_t m = positions.size();
  if (stats.bytes() != 0 && m != 0) {
    for (std::uint64_t k = 1; k < 100; ++k) {
      const std::uint64_t entry = positions[k * m / 100] * 256 / stats.bytes();
      out[x + 16 + k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, entry));
    }
  }
  // Quality indicator at X + 116 stays 0.
  constexpr std::string_view lame = "LAME";
  std::copy(lame.begin(), lame.end(), out.begin() + static_cast<std::ptrdiff_t>(x + 120));
  std::copy(encoder_name.begin(), encoder_name.end(), out.begin() + static_cast<std::ptrdiff_t>(x + 124));
  out[x + 129] = 0x01;  // tag revision 0, constant bitrate
  put_be(out, x + 141, (std::uint64_t{delay} << 12) | padding, 3);
  std::uint8_t misc = 0;
  if (header.sample_rate == 44100) misc |= 0x40;
  if (header.sample_rate == 48000) misc |= 0x80;
  if (!header.mono()) misc |= 0x0C;  // joint stereo
  out[x + 144] = misc;
  put_be(out, x + 148, stats.bytes(), 4);
  put_be(out, x + 152, stats.crc(), 2);
  const std::uint16_t tag_crc = crc16(0, std::span(out).first(x + 154));
  put_be(out, x + 154, tag_crc, 2);
  return out;
}

}  // namespace dravenil::mp3::codec::encode::lametag
