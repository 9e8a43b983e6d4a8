#pragma once

// Test fixtures made in-process: synthesised signals encoded and muxed with
// FFmpeg's encoders and muxers into a temporary folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dravenil::audio::testing {

struct MediaSpec {
  MediaSpec(std::string muxer_name, std::string encoder_name, int sample_rate, int channel_count, bool video = false,
            std::map<std::string, std::string> options = {})
      : muxer(std::move(muxer_name)),
        encoder(std::move(encoder_name)),
        rate(sample_rate),
        channels(channel_count),
        with_video(video),
        muxer_options(std::move(options)) {}

  std::string muxer;    // FFmpeg muxer name: "wav", "flac", "aiff", "mp3", "ipod", "mov", ...
  std::string encoder;  // FFmpeg encoder name: "pcm_s16le", "flac", "aac", "libmp3lame", ...
  int rate = 48000;
  int channels = 1;         // 0: no audio track (with_video gives a movie of video alone)
  bool with_video = false;  // adds a small video track before the audio track
  std::map<std::string, std::string> muxer_options;
};

// Encodes interleaved float samples (frames × channels) into `path`. Gives an
// empty string on success, else what failed.
std::string write_media(const std::filesystem::path& path, const MediaSpec& spec, std::span<const float> interleaved);

// Where each packet of the first audio track lies in the file, in order.
struct PacketSpan {
  std::int64_t pos = 0;
  int size = 0;
};
std::vector<PacketSpan> audio_packets(const std::filesystem::path& path);

// The first audio track decoded by FFmpeg alone, with its own handling of
// encoder delay and padding, as interleaved floats; empty when it fails.
// Takes the float sample formats of FFmpeg's decoders (packed or planar).
std::vector<float> ffmpeg_decode(const std::filesystem::path& path);

// Adds an iTunes free-form tag ("----" atom, mean "com.apple.iTunes") to an
// MP4 file whose moov box is the last box (FFmpeg's default layout). Gives
// false when the file is not laid out that way.
bool append_itunes_tag(const std::filesystem::path& path, const std::string& name, const std::string& value);

// True when FFmpeg has an encoder of that name.
bool has_encoder(const std::string& name);

// Interleaved signals: every channel gets the same tone unless `per_channel_hz`
// gives one frequency per channel.
std::vector<float> sine(double hz, int rate, std::size_t frames, int channels = 1, double amplitude = 0.5);
std::vector<float> sine_per_channel(std::span<const double> hz, int rate, std::size_t frames, double amplitude = 0.5);
std::vector<float> noise(std::size_t samples, std::uint32_t seed, double amplitude = 0.5);

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dravenil::audio::testing
