#pragma once

// The frame codec: one frame of PCM (1152 samples per channel) to bitstream.
// It decides stereo coding, analyses (filterbank, MDCT, psychoacoustic
// model), grants bits from the perceptual entropy and the bit reservoir,
// quantises, writes scalefactors and Huffman data and hands the frame to the
// reservoir. Everything it keeps from frame to frame lives here.

#include <array>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "dravenil-mp3/codec/encode/filterbank.h"
#include "dravenil-mp3/codec/encode/mdct.h"
#include "dravenil-mp3/codec/encode/streaming.h"

namespace dravenil::mp3::codec::header {
struct FrameHeader;
}

namespace dravenil::mp3::codec::encode {

class Mp3Encode {
 public:
  Mp3Encode();

  // Encodes one frame; `right` is read only when channels is 2. `factor`
  // scales how far a frame's perceptual entropy above the running average
  // may draw on the reservoir. Returns the frames the reservoir releases.
  std::expected<streaming::Frames, std::string_view> encode_frame_streaming(const header::FrameHeader& header,
                                                                            std::span<const float, 1152> left,
                                                                            std::span<const float, 1152> right,
                                                                            unsigned channels, float factor);

  streaming::StreamingReservoir& reservoir() { return reservoir_; }

 private:
  std::vector<float> mid_;
  std::vector<float> side_;
  streaming::StreamingReservoir reservoir_;
  std::array<filterbank::History, 2> history_{};
  std::array<mdct::Overlap, 2> overlap_{};
  float pe_average_ = 0;
  bool next_short_ = false;
};

}  // namespace dravenil::mp3::codec::encode
