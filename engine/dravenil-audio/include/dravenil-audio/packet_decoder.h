#pragma once

// Media decoding: one media file on disk becomes blocks of 32-bit float
// samples at the file's own rate. WAV (also RF64 and BW64), AIFF and AIFC,
// FLAC, MP3, ADTS AAC and the MP4 family (m4a, mp4, mov: the first audio track
// of a movie) are read; PCM, AAC, FLAC and MP3 are decoded.
//
// A decoder belongs to one thread; it reads forward once and is dropped after
// it gave the end or an error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

class ArrivingFile;

// Interleaved samples of `channels` channels; valid until the next call on the
// decoder that gave it.
struct Block {
  std::span<const float> samples;
  std::size_t channels = 1;
  std::size_t frames() const { return samples.size() / channels; }
};

// What a file declares about itself before it is decoded.
struct MediaShape {
  std::optional<std::uint64_t> declared_channels;  // when the file declares a channel layout
  std::optional<std::uint64_t> declared_frames;    // frames the file will deliver, when known
  std::uint32_t sample_rate = 0;                   // never 0
  bool operator==(const MediaShape&) const = default;
};

// Delivers interleaved blocks at the file's rate and channel count, with
// gapless trimming applied, non-finite samples replaced by +0.0 and packets
// that fail to decode replaced by silence of their duration.
//
// Errors: IoError when the file system fails (the file cannot be opened or
// read), MediaUnreadable for everything about the content.
//
// A file still `arriving` (being copied while it is decoded) is read as it
// arrives; the ArrivingFile must outlive the decoder.
class PacketDecoder {
 public:
  static core::Result<PacketDecoder> open(const std::filesystem::path& path, const ArrivingFile* arriving = nullptr);

  PacketDecoder(PacketDecoder&&) noexcept;
  PacketDecoder& operator=(PacketDecoder&&) noexcept;
  ~PacketDecoder();

  // The next non-empty block, nothing at the end of the stream, or an error.
  // A stream in which no packet decoded at all fails at its end with
  // "no audio packet could be decoded".
  core::Result<std::optional<Block>> next_block();

  MediaShape shape() const;
  std::uint32_t sample_rate() const;
  std::optional<std::uint64_t> declared_frames() const;
  // Channel count of the last decoded packet (at least 1).
  std::uint64_t channels() const;
  // Largest channel count of any decoded packet; 0 before the first.
  std::uint64_t max_channels() const;
  // Frames handed out so far, after trimming.
  std::uint64_t delivered_frames() const;
  // Packets decoded successfully.
  std::uint64_t decoded_packets() const;
  const std::filesystem::path& path() const;

 private:
  struct State;
  explicit PacketDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Opens a decoder only to learn the file's declared shape.
core::Result<MediaShape> probe(const std::filesystem::path& path);

// A decoder whose blocks are folded to one channel: every frame becomes the
// plain mean of its channels, (((−0.0 + s0) + s1) + …) / n.
class MonoDecoder {
 public:
  static core::Result<MonoDecoder> open(const std::filesystem::path& path, const ArrivingFile* arriving = nullptr);

  // The next mono block (one value per frame), nothing at the end, or an error.
  core::Result<std::optional<std::span<const float>>> next_block();

  const PacketDecoder& source() const { return decoder_; }

 private:
  explicit MonoDecoder(PacketDecoder decoder) : decoder_(std::move(decoder)) {}
  PacketDecoder decoder_;
  std::vector<float> mono_;
};

// A decoder whose blocks are split into one sample vector per channel. A file
// whose channel count changes is refused at the first change.
class ChannelReader {
 public:
  static core::Result<ChannelReader> open(const std::filesystem::path& path);

  core::Result<std::optional<std::span<const std::vector<float>>>> next_block();

  const PacketDecoder& source() const { return decoder_; }

 private:
  explicit ChannelReader(PacketDecoder decoder) : decoder_(std::move(decoder)) {}
  PacketDecoder decoder_;
  std::vector<std::vector<float>> per_channel_;
};

}  // namespace dravenil::audio
