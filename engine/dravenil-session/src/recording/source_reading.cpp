#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "bundle/io_error.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-core/try.h"
#include "file_steps.h"
#include "recording/source.h"
#include "recording/source_io.h"

namespace dravenil::session::recording::source {

namespace {

constexpr std::size_t kHeader = audio::recorded_caf::header_size;
// The finiteness scan reads 1024 frames at a time.
constexpr std::size_t kScanBytes = 4096;
bool finite_samples(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    // Samples are little-endian on disk whatever the host.
    const std::uint32_t bits = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                               std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    if (!std::isfinite(std::bit_cast<float>(bits))) return false;
  }
  return true;
}

core::Result<audio::UniqueFd> open_after_header(const std::filesystem::path& path) {
  auto file = files::open_read(path);
  if (!file) return std::unexpected(bundle::io_error(path, file.error()));
  if (::lseek(file->get(), static_cast<off_t>(kHeader), SEEK_SET) < 0) {
    return std::unexpected(bundle::io_error(path, files::last_error()));
  }
  return std::move(*file);
}

}  // namespace

core::Result<SourceInspection> inspect_source(const std::filesystem::path& path, std::uint32_t rate) {
  auto file = files::open_read(path);
  if (!file) return std::unexpected(bundle::io_error(path, file.error()));
  auto length = files::size_of(file->get());
  if (!length) return std::unexpected(bundle::io_error(path, length.error()));
  std::array<std::uint8_t, kHeader> header{};
  auto got = files::read_some(file->get(), header);
  if (!got) return std::unexpected(bundle::io_error(path, got.error()));
  if (*got < kHeader) {
    return std::unexpected(core::EngineError::IoError{path.string(), "the file ends inside its header"});
  }
  const auto extent = audio::recorded_caf::inspect(header, *length, rate);
  if (!extent) return std::unexpected(unreadable(path, "restricted CAF header or extent invalid"));

  std::array<std::uint8_t, kScanBytes> buffer{};
  std::uint64_t left = extent->frames * 4;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    auto read = files::read_some(file->get(), std::span(buffer).first(want));
    if (!read) return std::unexpected(bundle::io_error(path, read.error()));
    if (*read < want) {
      return std::unexpected(core::EngineError::IoError{path.string(), "the file shrank while it was read"});
    }
    if (!finite_samples(std::span(buffer).first(want)))
      return std::unexpected(unreadable(path, "nonfinite recorded PCM"));
    left -= want;
  }
  return SourceInspection{extent->frames, extent->trailing_bytes, extent->sealed};
}

core::Result<core::ContentHash> hash(const std::filesystem::path& path) {
  auto file = files::open_read(path);
  if (!file) return std::unexpected(bundle::io_error(path, file.error()));
  core::ContentHasher hasher;
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    auto got = files::read_some(file->get(), buffer);
    if (!got) return std::unexpected(bundle::io_error(path, got.error()));
    if (*got == 0) break;
    hasher.update(std::span(buffer).first(*got));
  }
  return hasher.finish();
}

core::Result<bool> matches_original_prefix(const std::filesystem::path& original, const std::filesystem::path& repair,
                                           std::uint64_t frames) {
  auto left = DRAVENIL_TRY(open_after_header(original));
  auto right = DRAVENIL_TRY(open_after_header(repair));
  if (frames >= kExtentLimit) return std::unexpected(unreadable(original, "source extent overflow"));

  std::vector<std::uint8_t> a(kChunk), b(kChunk);
  std::uint64_t remaining = frames * 4;
  while (remaining > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
    auto got_a = files::read_some(left.get(), std::span(a).first(want));
    if (!got_a) return std::unexpected(bundle::io_error(original, got_a.error()));
    auto got_b = files::read_some(right.get(), std::span(b).first(want));
    if (!got_b) return std::unexpected(bundle::io_error(repair, got_b.error()));
    // A file that ends before the prefix does not hold it.
    if (*got_a != want || *got_b != want) return false;
    if (std::memcmp(a.data(), b.data(), want) != 0) return false;
    remaining -= want;
  }
  return true;
}

}  // namespace dravenil::session::recording::source
