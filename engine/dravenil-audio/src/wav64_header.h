#pragma once

// The header check of RF64 and BW64 files (WAV with 64-bit sizes in a ds64
// chunk). FFmpeg's WAV reader reads both; this check refuses the malformed
// headers that reader would take leniently (sizes past the end of the file,
// a misplaced ds64, formats outside 16/24/32-bit integer and 32-bit float)
// with a message that says what is wrong.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <variant>

namespace dravenil::audio {
class ArrivingFile;
}

namespace dravenil::audio::wav64 {

enum class SampleKind { Int16, Int24, Int32, Float32 };

std::uint32_t bytes_per_sample(SampleKind kind);

struct Wav64Header {
  std::uint64_t data_offset = 0;  // file offset of the first sample byte
  std::uint64_t data_size = 0;    // from ds64
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleKind kind = SampleKind::Int16;
  bool operator==(const Wav64Header&) const = default;
};

// The file does not start like an RF64/BW64 file; it goes to the ordinary readers.
struct NotRf64 {
  bool operator==(const NotRf64&) const = default;
};

// A refused header, code 0 to 9 (see refusal_message).
struct Refusal {
  int code = 0;
  bool operator==(const Refusal&) const = default;
};

using HeaderOutcome = std::variant<NotRf64, Wav64Header, Refusal>;

// Checks the header of the open file `fd` of `length` bytes with positioned
// reads (waiting for the bytes of a file still `arriving`). Read failures other
// than meeting the end of the file are given as their error code.
std::expected<HeaderOutcome, std::error_code> read_header(int fd, std::uint64_t length,
                                                          const ArrivingFile* arriving = nullptr);

// "RF64: ..." for codes 0 to 9.
std::string_view refusal_message(int code);

struct SampleFormat {
  std::uint16_t channels = 0;
  SampleKind kind = SampleKind::Int16;
  std::uint32_t sample_rate = 0;
  bool operator==(const SampleFormat&) const = default;
};

// Judges the first bytes (at most 40) of a fmt chunk body.
std::optional<SampleFormat> sample_format(std::span<const std::uint8_t> body);

}  // namespace dravenil::audio::wav64
