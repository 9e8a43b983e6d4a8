#pragma once

// FFmpeg's MP3 decoder as the reference the encoder's output is checked
// against. The decoder is strict: a granule whose Huffman data does not end
// exactly at its part2_3_length is an error, not a concealed glitch.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace dravenil::mp3::testing {

struct Decoded {
  unsigned channels = 0;
  unsigned sample_rate = 0;
  std::vector<std::vector<float>> samples;  // per channel
};

// Decodes whole frames, one packet each, with a fresh decoder.
std::expected<Decoded, std::string> decode_frames(const std::vector<std::vector<std::uint8_t>>& frames);

// Demuxes and decodes a complete MP3 stream from memory, as a player would:
// the Info frame is read and its gapless trimming applied.
struct DemuxedStream {
  Decoded decoded;
  std::int64_t packets = 0;
};
std::expected<DemuxedStream, std::string> decode_stream(const std::vector<std::uint8_t>& bytes);

}  // namespace dravenil::mp3::testing
