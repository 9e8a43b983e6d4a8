#include "aiff_header.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "dravenil-audio/arriving_file.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/try.h"
#include "file_io.h"

namespace dravenil::audio::aiff {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}
std::int16_t be16s(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
}

// Reads exactly `size` bytes at `offset`: true when read, false when the file
// ended first.
core::Result<bool> read_unless_ended(const std::filesystem::path& path, int fd, const ArrivingFile* arriving,
                                     std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  auto read = detail::read_exact_at(fd, offset, std::span<std::uint8_t>(out, size), arriving);
  if (!read) return std::unexpected(dir::io_failure(path, read.error()));
  return *read;
}

}  // namespace

std::optional<std::uint64_t> Common::frame_bytes() const {
  if (channels <= 0 || bits <= 0) return std::nullopt;
  const std::uint64_t bytes = (static_cast<std::uint64_t>(bits) + 7) / 8;
  const std::uint64_t ch = static_cast<std::uint64_t>(channels);
  if (!has_compression) return bytes * ch;
  const std::string_view type(compression.data(), compression.size());
  for (std::string_view pcm : {"NONE", "none", "twos", "TWOS", "sowt", "SOWT", "in24", "in32", "fl32", "fl64"}) {
    if (type == pcm) return bytes * ch;
  }
  for (std::string_view law : {"ALAW", "alaw", "ULAW", "ulaw"}) {
    if (type == law) return ch;
  }
  return std::nullopt;
}

core::Result<std::optional<AiffLayout>> read_header(const std::filesystem::path& path, const ArrivingFile* arriving) {
  if (arriving && !arriving->wait_for(0)) {
    return std::unexpected(dir::io_failure(path, std::make_error_code(std::errc::operation_canceled)));
  }
  auto opened = detail::open_read(path);
  if (!opened) return std::unexpected(dir::io_failure(path, opened.error()));
  const UniqueFd file = std::move(*opened);
  auto size = detail::file_size(file.get());
  if (!size) return std::unexpected(dir::io_failure(path, size.error()));
  const std::uint64_t length = arriving ? arriving->length() : *size;

  std::uint8_t head[12];
  if (!DRAVENIL_TRY(read_unless_ended(path, file.get(), arriving, 0, head, sizeof head))) return std::nullopt;
  if (std::memcmp(head, "FORM", 4) != 0) return std::nullopt;
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  if (!aifc && std::memcmp(head + 8, "AIFF", 4) != 0) return std::nullopt;

  std::optional<Common> common;
  std::optional<std::uint64_t> sound_bytes;
  std::uint64_t offset = 12;
  while (!(common && sound_bytes)) {
    std::uint8_t chunk[8];
    if (!DRAVENIL_TRY(read_unless_ended(path, file.get(), arriving, offset, chunk, sizeof chunk))) {
      if (common) break;
      return std::nullopt;
    }
    const std::uint32_t size = be32(chunk + 4);
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      if (size < 18) return std::nullopt;
      const bool compressed = aifc && size >= 22;
      std::uint8_t body[22];
      if (!DRAVENIL_TRY(read_unless_ended(path, file.get(), arriving, offset + 8, body, compressed ? 22 : 18))) {
        return std::nullopt;
      }
      Common c;
      c.channels = be16s(body);
      c.frames = be32(body + 2);
      c.bits = be16s(body + 6);
      c.has_compression = compressed;
      if (compressed) std::memcpy(c.compression.data(), body + 18, 4);
      common = c;
    } else if (std::memcmp(chunk, "SSND", 4) == 0 && !sound_bytes) {
      const std::uint64_t in_file = length > offset + 16 ? length - (offset + 16) : 0;
      const std::uint64_t declared = size > 8 ? size - 8u : 0;
      sound_bytes = std::min(in_file, declared);
    }
    offset += 8 + static_cast<std::uint64_t>(size) + (size % 2);
  }

  std::uint64_t frames = common->frames;
  if (sound_bytes) {
    if (auto bpf = common->frame_bytes()) frames = std::min(frames, *sound_bytes / *bpf);
  }
  return AiffLayout{frames};
}

}  // namespace dravenil::audio::aiff
