#pragma once

// The peak pyramid file (<track>.pyr, and the studio's <track>.<hash>.pyr):
// for each block of frames the smallest and the largest sample, at the nine
// block sizes 2^8 to 2^16 frames, so that a waveform is drawn without reading
// samples.
//
// Layout, little-endian, no padding: "DVPY", version (u32) 1, frames (u64),
// first level (u32) 8, last level (u32) 16, then levels 8 to 16, each
// ceil(frames / 2^level) pairs of floats (min, max).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace dravenil::audio {

inline constexpr std::uint32_t pyramid_version = 1;
inline constexpr std::uint32_t pyramid_first_level = 8;
inline constexpr std::uint32_t pyramid_last_level = 16;
inline constexpr std::size_t pyramid_header_size = 24;

// The smallest and largest sample of a block. Both are taken with the
// number-wins rule: a NaN never wins over a number; a block of NaNs alone
// keeps (+infinity, −infinity).
struct PeakPair {
  float min;
  float max;
  bool operator==(const PeakPair&) const = default;
};

struct PyramidHeader {
  std::uint64_t frames = 0;
  std::uint32_t version = pyramid_version;
  std::uint32_t first_level = pyramid_first_level;
  std::uint32_t last_level = pyramid_last_level;

  // Number of pairs of level `level` for a track of `frames` frames.
  static std::uint64_t pairs_at(std::uint64_t frames, std::uint32_t level);
  // Byte offset of level `level` (8 to 16) in the file.
  static std::uint64_t level_offset(std::uint64_t frames, std::uint32_t level);
  // The file length implied by `frames` (levels 8 to 16).
  static std::uint64_t file_len(std::uint64_t frames);
  std::uint64_t file_len() const { return file_len(frames); }

  // Why the header could not be read.
  struct ReadFailure {
    enum class Kind { io, short_file, wrong_magic };
    Kind kind = Kind::io;
    std::error_code error;  // for io
    // The failure's display text (io and short_file).
    std::string text() const;
  };

  // Reads the 24 header bytes at offset 0 of an open file (a positioned read).
  // Only the magic is checked.
  static std::expected<PyramidHeader, ReadFailure> read_from(int fd);

  bool operator==(const PyramidHeader&) const = default;
};

// The header of an open pyramid when every check passes (magic, version,
// levels, file length and, when asked, the frame count), else nothing.
std::optional<PyramidHeader> checked_header(int fd, bool check_frames, std::uint64_t expected_frames);

// `into` widened by every sample of `samples` with the number-wins rule.
PeakPair fold_samples(PeakPair into, std::span<const float> samples);

// One pair per run of `chunk` consecutive pairs (the last run possibly
// shorter), each the smallest min and largest max of its run.
std::vector<PeakPair> fold_pairs(std::span<const PeakPair> pairs, std::size_t chunk);

// Where a pyramid's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) = 0;
};

// Builds a pyramid while samples stream past. Only level 8 is kept (one pair
// per 256 frames); the higher levels are folded from it when the file is
// written. The result does not depend on how the samples are sliced.
class PyramidBuilder {
 public:
  PyramidBuilder() = default;
  // Reserves room for a track of about `expected_frames` frames.
  static PyramidBuilder with_frames(std::uint64_t expected_frames);

  // A builder holding the finished level-8 pairs of a track of `total`
  // frames, as a pyramid patch leaves them: nothing is partly folded.
  static PyramidBuilder from_pairs(std::vector<PeakPair> pairs, std::uint64_t total);

  // Mono samples, one per frame.
  void push(std::span<const float> samples);

  std::uint64_t total() const { return total_; }

  // Writes the whole file. Gives true when complete, false when `stop`
  // answered true (asked before each level, after the header), or the sink's
  // first failure. The sink is not flushed here.
  std::expected<bool, std::error_code> write_checked(ByteSink& sink, const std::function<bool()>& stop);
  std::expected<bool, std::error_code> write_to(ByteSink& sink);

 private:
  std::vector<PeakPair> pairs_;
  PeakPair current_{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  std::uint64_t in_block_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace dravenil::audio
