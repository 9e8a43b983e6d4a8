#pragma once

// The MP3 encoder's public face: constant-bitrate MPEG-1 Layer III at 44.1 or
// 48 kHz, mono (64, 96 or 128 kbit/s) or joint stereo (128, 160 or 192).
//
// Protocol: make an encoder for one configuration, reserve info_frame_len()
// bytes at the start of the file, feed float samples in any block sizes with
// encode() (frames are appended to the caller's output as they complete),
// then finish(), which flushes the last frames and returns the Info frame to
// write into the reserved place, with the sample, frame and byte counts that
// gapless playback needs. The stream starts 528 samples late (the encoder
// delay) and ends with `padding` samples of silence.
//
// Bad calls (mismatched channels, totals beyond the Info frame's fields) are
// refused and leave the encoder usable. A failure inside the codec or of an
// allocation makes every later call fail with InvalidState.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "dravenil-mp3/codec/encode/lametag.h"
#include "dravenil-mp3/codec/encode/mp3_encode.h"
#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3 {

struct EncoderConfig {
  bool rate48 = false;             // false 44100 Hz, true 48000 Hz
  bool stereo = false;             // false mono, true joint stereo
  std::uint8_t bitrate_index = 0;  // bitrate = 64 + 32 × index kbit/s

  friend bool operator==(const EncoderConfig&, const EncoderConfig&) = default;
};

struct ChannelMismatch {
  std::uint64_t left = 0;
  std::optional<std::uint64_t> right;
};
struct UnsupportedConfig {
  EncoderConfig config;
};
struct LengthOverflow {};
struct AllocationFailed {};
struct InvalidState {};
struct CodecInvariant {
  std::string_view message;
};

using Mp3EncoderError =
    std::variant<ChannelMismatch, UnsupportedConfig, LengthOverflow, AllocationFailed, InvalidState, CodecInvariant>;

struct EncodeSummary {
  std::vector<std::uint8_t> info_frame;  // exactly info_frame_len() bytes
  std::uint64_t frames = 0;              // audio frames, the Info frame not counted
  std::uint64_t bytes = 0;               // Info frame and all audio frames
  std::uint64_t samples = 0;             // input samples per channel
  std::uint32_t delay = 0;               // always 528
  std::uint32_t padding = 0;
};

class Mp3Encoder {
 public:
  static constexpr std::uint32_t samples_per_frame = 1152;
  static constexpr std::uint32_t delay = 528;

  static std::expected<Mp3Encoder, Mp3EncoderError> make(EncoderConfig config);

  // L0: the length of an unpadded frame, which the Info frame takes.
  std::uint32_t info_frame_len() const { return info_length_; }

  // Appends every frame these samples complete. `right` must be given, with
  // the left's length, exactly when the encoder is stereo.
  std::expected<void, Mp3EncoderError> encode(std::span<const float> left, std::optional<std::span<const float>> right,
                                              std::vector<std::uint8_t>& out);

  // Appends the remaining frames and returns the summary. The encoder is
  // spent afterwards, whatever the outcome.
  std::expected<EncodeSummary, Mp3EncoderError> finish(std::vector<std::uint8_t>& out) &&;

  // Audio frames the encoder will have written for `samples` input samples.
  static std::uint64_t frame_count(std::uint64_t samples);

 private:
  explicit Mp3Encoder(EncoderConfig config);

  // n(T) once T passes the checks of the Info frame's fields.
  std::expected<std::uint64_t, Mp3EncoderError> check_lengths(std::uint64_t total) const;
  std::expected<void, Mp3EncoderError> reserve(std::vector<std::uint8_t>& out, std::uint64_t frames);
  std::expected<void, Mp3EncoderError> frame(std::vector<std::uint8_t>& out);
  std::expected<void, Mp3EncoderError> emit(const codec::encode::streaming::Frames& frames,
                                            std::vector<std::uint8_t>& out);

  codec::encode::Mp3Encode codec_;
  codec::encode::lametag::TagStats stats_;
  codec::header::FrameHeader header_;
  std::array<std::array<float, samples_per_frame>, 2> input_{};
  std::uint64_t fill_ = 0;
  std::uint64_t samples_ = 0;
  std::uint64_t frames_encoded_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint32_t padding_acc_ = 0;
  std::uint32_t info_length_ = 0;
  EncoderConfig config_;
  bool failed_ = false;
};

}  // namespace dravenil::mp3
