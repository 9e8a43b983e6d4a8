#include "dravenil-audio/cache_validation.h"

#include <fmt/format.h>

#include "dravenil-audio/peak_pyramid.h"
#include "file_io.h"

namespace dravenil::audio {

namespace {

// A sidecar is a few hundred bytes; anything this large is not one, and is not
// read into memory.
constexpr std::uint64_t max_sidecar_bytes = 1 << 20;

RebuildReason invalid_file(CacheFile file, std::string detail) {
  return RebuildReason{RebuildReason::Invalid{file, std::move(detail)}};
}

RebuildReason cannot_read(CacheFile file, const std::string& why) {
  return invalid_file(file, fmt::format("cannot read it: {}", why));
}

// The whole sidecar, nothing when it does not exist, or a reason.
std::expected<std::optional<std::string>, RebuildReason> read_sidecar(const std::filesystem::path& path) {
  auto fd = detail::open_read(path);
  if (!fd) {
    if (fd.error() == std::errc::no_such_file_or_directory) return std::nullopt;
    return std::unexpected(cannot_read(CacheFile::SidecarFile, fd.error().message()));
  }
  auto size = detail::file_size(fd->get());
  if (!size) return std::unexpected(cannot_read(CacheFile::SidecarFile, size.error().message()));
  if (*size > max_sidecar_bytes) {
    return std::unexpected(
        cannot_read(CacheFile::SidecarFile, fmt::format("{} bytes is too large for a sidecar", *size)));
  }
  std::string text(static_cast<std::size_t>(*size), '\0');
  auto read = detail::read_exact_at(fd->get(), 0,
                                    std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  if (!read) return std::unexpected(cannot_read(CacheFile::SidecarFile, read.error().message()));
  if (!*read) return std::unexpected(cannot_read(CacheFile::SidecarFile, "the file shrank while it was read"));
  return text;
}

}  // namespace

std::string RebuildReason::message() const {
  struct Text {
    std::string operator()(const NotBuilt&) const { return "the audio cache has not been built yet"; }
    std::string operator()(const Version& v) const {
      return fmt::format("the cache {} is format version {}, this version uses {}; it will be rebuilt",
                         display_text(v.file), v.found, cache_format_version);
    }
    std::string operator()(const Invalid& i) const {
      return fmt::format("the cache {} is invalid ({}); it will be rebuilt", display_text(i.file), i.detail);
    }
  };
  return std::visit(Text{}, value);
}

RebuildReason invalid(std::string detail) { return invalid_file(CacheFile::PeakPyramid, std::move(detail)); }

std::optional<RebuildReason> check_pyramid(const CacheDir& dir, const core::TrackId& track, std::uint64_t frames) {
  auto fd = detail::open_read(dir.path(track, CacheFile::PeakPyramid));
  if (!fd) return cannot_read(CacheFile::PeakPyramid, fd.error().message());
  auto header = PyramidHeader::read_from(fd->get());
  if (!header) {
    if (header.error().kind == PyramidHeader::ReadFailure::Kind::wrong_magic) {
      return invalid("its header is not DVPY");
    }
    return invalid(fmt::format("cannot read its header: {}", header.error().text()));
  }
  if (header->version != pyramid_version) {
    return RebuildReason{RebuildReason::Version{CacheFile::PeakPyramid, header->version}};
  }
  if (header->frames != frames) {
    return invalid(
        fmt::format("its header records {} frames where the sidecar records {} frames", header->frames, frames));
  }
  if (header->first_level != pyramid_first_level || header->last_level != pyramid_last_level) {
    return invalid("its level range is not 8 to 16");
  }
  auto size = detail::file_size(fd->get());
  if (!size) return cannot_read(CacheFile::PeakPyramid, size.error().message());
  if (*size != header->file_len()) {
    return invalid(fmt::format("{} bytes where its header implies {}", *size, header->file_len()));
  }
  return std::nullopt;
}

std::expected<Sidecar, RebuildReason> validate(const CacheDir& dir, const core::TrackId& track,
                                               const core::ContentHash& expected) {
  auto text = read_sidecar(dir.path(track, CacheFile::SidecarFile));
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::unexpected(RebuildReason{RebuildReason::NotBuilt{}});

  const SidecarParse parsed = sidecar::parse(**text);
  if (const auto* other = std::get_if<SidecarParse::OtherVersion>(&parsed.value)) {
    return std::unexpected(RebuildReason{RebuildReason::Version{CacheFile::SidecarFile, other->found}});
  }
  if (const auto* bad = std::get_if<SidecarParse::Malformed>(&parsed.value)) {
    return std::unexpected(invalid_file(CacheFile::SidecarFile, bad->description));
  }
  const Sidecar& sidecar = std::get<SidecarParse::Parsed>(parsed.value).sidecar;
  if (sidecar.content_hash != expected) {
    return std::unexpected(invalid_file(CacheFile::SidecarFile, "it records different media"));
  }

  std::error_code ec;
  const auto samples = dir.path(track, CacheFile::SampleFile);
  const std::uintmax_t length = std::filesystem::file_size(samples, ec);
  if (ec) return std::unexpected(cannot_read(CacheFile::SampleFile, ec.message()));
  if (sidecar.frames >= (std::uint64_t{1} << 62) || length != 4 * sidecar.frames) {
    return std::unexpected(invalid_file(
        CacheFile::SampleFile, fmt::format("{} bytes where the sidecar records {} frames", length, sidecar.frames)));
  }
  if (auto reason = check_pyramid(dir, track, sidecar.frames)) return std::unexpected(*reason);
  return sidecar;
}

}  // namespace dravenil::audio
