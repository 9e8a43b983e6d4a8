#include "recording/source.h"

#include <cerrno>
#include <system_error>

#include <fmt/core.h>
#include <sys/stat.h>

#include "bundle/files.h"
#include "bundle/io_error.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-core/try.h"
#include "file_steps.h"

namespace dravenil::session::recording::source {

namespace {

// lstat: the entry itself, a symbolic link not followed.
std::expected<struct stat, std::error_code> examine(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return std::unexpected(files::last_error());
  return facts;
}

core::EngineError refused(const std::filesystem::path& path, const char* reason) {
  return core::EngineError::IoError{path.string(), reason};
}

// A folder of the package that recording writes into: present, and a real
// folder rather than a link to one somewhere else.
core::Result<void> require_folder(const std::filesystem::path& path, const char* reason) {
  auto facts = examine(path);
  if (!facts) return std::unexpected(bundle::io_error(path, facts.error()));
  if (!S_ISDIR(facts->st_mode)) return std::unexpected(refused(path, reason));
  return {};
}

}  // namespace

std::filesystem::path directory(const std::filesystem::path& package, const core::RecordingId& recording) {
  return package / "media" / "recordings" / recording.to_string();
}

std::string relative(const core::RecordingId& recording, std::uint32_t ordinal, bool sealed) {
  return fmt::format("recordings/{}/{}-{}.caf", recording.to_string(), sealed ? "sealed" : "source", ordinal);
}

core::Result<std::filesystem::path> owned(const std::filesystem::path& package, const core::RecordingId& recording,
                                          std::uint32_t ordinal, bool sealed) {
  const auto media = package / "media";
  const auto file = media / relative(recording, ordinal, sealed);
  for (const auto& step : {media, media / "recordings", file.parent_path(), file}) {
    auto facts = examine(step);
    if (!facts) return std::unexpected(bundle::io_error(step, facts.error()));
    if (S_ISLNK(facts->st_mode)) return std::unexpected(refused(step, "recording source path is a symlink"));
  }
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0) return std::unexpected(bundle::io_error(file, files::last_error()));
  if (!S_ISREG(facts.st_mode)) return std::unexpected(refused(file, "recording source is not a regular file"));
  return file;
}

core::Result<std::vector<audio::UniqueFd>> create(const std::filesystem::path& package,
                                                  const core::RecordingId& recording, std::uint32_t inputs,
                                                  std::uint32_t rate) {
  if (inputs < 1 || inputs > 8) return std::unexpected(core::EngineError::InvalidRange{});
  const auto media = package / "media";
  DRAVENIL_TRY(require_folder(media, "recording media directory is not owned"));
  const auto root = media / "recordings";
  std::error_code made;
  std::filesystem::create_directories(root, made);
  if (made) return std::unexpected(bundle::io_error(root, made));
  DRAVENIL_TRY(require_folder(root, "recording root is not owned"));
  DRAVENIL_TRY(bundle::sync_dir(media));

  const auto take = directory(package, recording);
  if (::mkdir(take.c_str(), 0777) != 0) return std::unexpected(bundle::io_error(take, files::last_error()));
  DRAVENIL_TRY(bundle::sync_dir(root));

  const auto header = audio::recorded_caf::header(rate, false, 0);
  std::vector<audio::UniqueFd> opened;
  opened.reserve(inputs);
  for (std::uint32_t ordinal = 0; ordinal < inputs; ++ordinal) {
    const auto path = media / relative(recording, ordinal, false);
    auto file = files::create_exclusive(path);
    if (!file) return std::unexpected(bundle::io_error(path, file.error()));
    if (auto failed = files::write_all(file->get(), header); failed) {
      return std::unexpected(bundle::io_error(path, failed));
    }
    if (auto failed = files::sync(file->get()); failed) return std::unexpected(bundle::io_error(path, failed));
    opened.push_back(std::move(*file));
  }
  DRAVENIL_TRY(bundle::sync_dir(take));
  return opened;
}

}  // namespace dravenil::session::recording::source
