#include "dravenil-session/recording/validated_media.h"

#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "dravenil-session/bundle/io_error.h"
#include "dravenil-session/db/errors.h"

namespace dravenil::session::recording {

namespace source {

std::string relative(const core::RecordingId& recording, std::uint32_t ordinal, bool sealed) {
  return fmt::format("recordings/{}/{}-{}.caf", recording.to_string(), sealed ? "sealed" : "source", ordinal);
}

core::Result<std::filesystem::path> owned(const std::filesystem::path& package,
                                          const core::RecordingId& recording, std::uint32_t ordinal,
                                          bool sealed) {
  const auto media = package / "media";
  const auto file = media / relative(recording, ordinal, sealed);
  for (const auto& step : {media, media / "recordings", file.parent_path(), file}) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(step, ec);
    if (ec) return std::unexpected(bundle::io_error(step, ec));
    if (std::filesystem::is_symlink(status)) {
      return std::unexpected(core::EngineError::IoError{step.string(), "recording source path is a symlink"});
    }
  }
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec) return std::unexpected(bundle::io_error(file, ec));
  if (!std::filesystem::is_regular_file(status)) {
    return std::unexpected(core::EngineError::IoError{file.string(), "recording source is not a regular file"});
  }
  return file;
}

core::Result<core::ContentHash> hash(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(core::EngineError::IoError{path.string(), "cannot open the file"});
  core::ContentHasher hasher;
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    hasher.update(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), got));
  }
  if (in.bad()) return std::unexpected(core::EngineError::IoError{path.string(), "read failed"});
  return hasher.finish();
}

}  // namespace source


core::Result<void> validated_media(const std::filesystem::path& package,
                                   const std::optional<db::TrackOrigin>& membership,
                                   const std::filesystem::path& media,
                                   const std::optional<core::ContentHash>& expected) {
  if (!membership) return {};
  const auto folder = package / "media";
  std::optional<bool> sealed;
  for (const bool kind : {false, true}) {
    const auto candidate = folder / source::relative(membership->recording_id, membership->ordinal, kind);
    if (candidate.lexically_normal() == media.lexically_normal()) sealed = kind;
  }
  if (!sealed) return std::unexpected(db::corrupt("recorded source path escapes membership"));
  auto file = source::owned(package, membership->recording_id, membership->ordinal, *sealed);
  if (!file) return std::unexpected(std::move(file.error()));
  if (!expected) return {};
  auto hash = source::hash(*file);
  if (!hash) return std::unexpected(std::move(hash.error()));
  if (*hash != *expected) {
    return std::unexpected(core::EngineError::MediaUnreadable{
        file->string(), "recorded source hash differs from sealed membership"});
  }
  return {};
}

}  // namespace dravenil::session::recording
