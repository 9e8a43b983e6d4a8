#include "wav64_header.h"

#include <array>
#include <cstring>
#include <limits>

#include "dravenil-core/try.h"
#include "file_io.h"

namespace dravenil::audio::wav64 {

namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}
bool is_id(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// A step of the walk: a value, a refusal code, or a read failure.
template <class T>
struct Step {
  std::optional<T> value;
  int refusal = -1;
  std::error_code error;
  bool ok() const { return refusal < 0 && !error; }
};

std::expected<bool, std::error_code> read_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size,
                                             const ArrivingFile* arriving) {
  return detail::read_exact_at(fd, offset, std::span<std::uint8_t>(out, size), arriving);
}

struct ChunkHeader {
  std::array<std::uint8_t, 4> id{};
  std::uint32_t size = 0;
};

// Walks chunk headers: id, 32-bit little-endian size, body, a pad byte after an
// odd size.
class Chunks {
 public:
  Chunks(int fd, std::uint64_t offset, std::uint64_t file_len, const ArrivingFile* arriving)
      : fd_(fd), offset_(offset), file_len_(file_len), arriving_(arriving) {}

  std::uint64_t offset() const { return offset_; }

  // The next chunk header, or nothing at the end of the file.
  Step<ChunkHeader> next_header() {
    Step<ChunkHeader> step;
    if (offset_ >= file_len_) return step;
    if (file_len_ - offset_ < 8) {
      step.refusal = 0;
      return step;
    }
    std::uint8_t raw[8];
    auto read = read_at(fd_, offset_, raw, sizeof raw, arriving_);
    if (!read) {
      step.error = read.error();
      return step;
    }
    if (!*read) {
      step.refusal = 0;
      return step;
    }
    offset_ += 8;
    ChunkHeader header;
    std::memcpy(header.id.data(), raw, 4);
    header.size = le32(raw + 4);
    step.value = header;
    return step;
  }

  // Moves past the padded body of `size` bytes, reading its first bytes into
  // `buffer`; gives the count read.
  Step<std::size_t> read_body(std::span<std::uint8_t> buffer, std::uint32_t size) {
    Step<std::size_t> step;
    const std::uint64_t start = offset_;
    if (int refusal = advance(size); refusal >= 0) {
      step.refusal = refusal;
      return step;
    }
    const std::size_t want = std::min<std::size_t>(size, buffer.size());
    auto read = read_at(fd_, start, buffer.data(), want, arriving_);
    if (!read) {
      step.error = read.error();
    } else if (!*read) {
      step.refusal = 0;
    } else {
      step.value = want;
    }
    return step;
  }

  // Moves past the padded body without reading; gives a refusal code or -1.
  int skip(std::uint32_t size) { return advance(size); }

 private:
  int advance(std::uint32_t size) {
    const bool odd = size % 2 == 1;
    const std::uint64_t padded = static_cast<std::uint64_t>(size) + (odd ? 1 : 0);
    if (offset_ > u64_max - padded) return 6;
    std::uint64_t end = offset_ + padded;
    // An odd-sized chunk at the very end of the file may lack its pad byte.
    if (odd && end == file_len_ + 1) end = file_len_;
    if (end > file_len_) return 6;
    offset_ = end;
    return -1;
  }

  int fd_;
  std::uint64_t offset_;
  std::uint64_t file_len_;
  const ArrivingFile* arriving_;
};

HeaderOutcome refuse(int code) { return Refusal{code}; }

}  // namespace

std::uint32_t bytes_per_sample(SampleKind kind) {
  switch (kind) {
    case SampleKind::Int16:
      return 2;
    case SampleKind::Int24:
      return 3;
    case SampleKind::Int32:
      return 4;
    case SampleKind::Float32:
      return 4;
  }
  return 0;
}

std::string_view refusal_message(int code) {
  static constexpr std::array<std::string_view, 10> messages{
      "RF64: the file ends inside its header",
      "RF64: the form type is not WAVE",
      "RF64: no ds64 chunk",
      "RF64: the ds64 chunk is not the first chunk",
      "RF64: the ds64 chunk is too short",
      "RF64: a 32-bit size disagrees with ds64",
      "RF64: a size reaches past the end of the file",
      "RF64: no usable fmt chunk",
      "RF64: a sample format the reader does not take",
      "RF64: no data chunk",
  };
  if (code < 0 || code >= static_cast<int>(messages.size())) return "RF64: refused";
  return messages[static_cast<std::size_t>(code)];
}

std::optional<SampleFormat> sample_format(std::span<const std::uint8_t> body) {
  if (body.size() < 16) return std::nullopt;
  std::uint16_t tag = le16(body.data());
  if (tag == 0xFFFE) {
    static constexpr std::uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (body.size() != 40 || std::memcmp(body.data() + 26, guid_tail, sizeof guid_tail) != 0) {
      return std::nullopt;
    }
    tag = le16(body.data() + 24);
  }
  const std::uint16_t bits = le16(body.data() + 14);
  SampleKind kind;
  if (tag == 1 && bits == 16) {
    kind = SampleKind::Int16;
  } else if (tag == 1 && bits == 24) {
    kind = SampleKind::Int24;
  } else if (tag == 1 && bits == 32) {
    kind = SampleKind::Int32;
  } else if (tag == 3 && bits == 32) {
    kind = SampleKind::Float32;
  } else {
    return std::nullopt;
  }
  const std::uint16_t channels = le16(body.data() + 2);
  const std::uint32_t rate = le32(body.data() + 4);
  const std::uint16_t block_align = le16(body.data() + 12);
  if (channels < 1 || channels > 32 || rate == 0 || block_align != channels * bytes_per_sample(kind)) {
    return std::nullopt;
  }
  return SampleFormat{channels, kind, rate};
}

std::expected<HeaderOutcome, std::error_code> read_header(int fd, std::uint64_t length, const ArrivingFile* arriving) {
  if (length <= 11) return NotRf64{};
  std::uint8_t head[12];
  if (!DRAVENIL_TRY(read_at(fd, 0, head, sizeof head, arriving))) return refuse(0);
  if (!is_id(head, "RF64") && !is_id(head, "BW64")) return NotRf64{};
  if (!is_id(head + 8, "WAVE")) return refuse(1);
  const std::uint32_t riff32 = le32(head + 4);

  Chunks chunks(fd, 12, length, arriving);
  auto first = chunks.next_header();
  if (first.error) return std::unexpected(first.error);
  if (first.refusal >= 0) return refuse(first.refusal);
  if (!first.value) return refuse(2);
  if (!is_id(first.value->id.data(), "ds64")) {
    // Tell a misplaced ds64 from a missing one.
    ChunkHeader at = *first.value;
    for (;;) {
      if (is_id(at.id.data(), "data")) return refuse(2);
      if (int r = chunks.skip(at.size); r >= 0) return refuse(r);
      auto next = chunks.next_header();
      if (next.error) return std::unexpected(next.error);
      if (next.refusal >= 0) return refuse(next.refusal);
      if (!next.value) return refuse(2);
      if (is_id(next.value->id.data(), "ds64")) return refuse(3);
      at = *next.value;
    }
  }

  if (first.value->size < 28) return refuse(4);
  std::uint8_t ds64[16];
  auto body = chunks.read_body(ds64, first.value->size);
  if (body.error) return std::unexpected(body.error);
  if (body.refusal >= 0) return refuse(body.refusal);
  const std::uint64_t riff64 = le64(ds64);
  const std::uint64_t data64 = le64(ds64 + 8);
  if (riff32 != 0xFFFFFFFFu && riff32 != riff64) return refuse(5);
  if (riff64 > u64_max - 8 || riff64 + 8 > length) return refuse(6);

  std::optional<SampleFormat> format;
  for (;;) {
    auto next = chunks.next_header();
    if (next.error) return std::unexpected(next.error);
    if (next.refusal >= 0) return refuse(next.refusal);
    if (!next.value) return refuse(9);
    const ChunkHeader& chunk = *next.value;
    if (is_id(chunk.id.data(), "fmt ")) {
      if (chunk.size < 16) return refuse(7);
      std::uint8_t fmt_body[40];
      auto got = chunks.read_body(fmt_body, chunk.size);
      if (got.error) return std::unexpected(got.error);
      if (got.refusal >= 0) return refuse(got.refusal);
      format = sample_format(std::span<const std::uint8_t>(fmt_body, *got.value));
      if (!format) return refuse(8);
    } else if (is_id(chunk.id.data(), "ds64")) {
      return refuse(3);
    } else if (is_id(chunk.id.data(), "data")) {
      if (!format) return refuse(7);
      if (chunk.size != 0xFFFFFFFFu && chunk.size != data64) return refuse(5);
      const std::uint64_t start = chunks.offset();
      if (start > u64_max - data64 || start + data64 > length) return refuse(6);
      return Wav64Header{start, data64, format->sample_rate, format->channels, format->kind};
    } else if (int r = chunks.skip(chunk.size); r >= 0) {
      return refuse(r);
    }
  }
}

}  // namespace dravenil::audio::wav64
