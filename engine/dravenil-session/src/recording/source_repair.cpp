#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "bundle/files.h"
#include "bundle/io_error.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-core/try.h"
#include "file_steps.h"
#include "recording/source.h"
#include "recording/source_io.h"

namespace dravenil::session::recording::source {

namespace {

// Writes the sealed copy of the first `frames` frames of `source` at `sealed`,
// through the pending file, so that a crash never leaves a sealed name on an
// incomplete file.
core::Result<void> build(const std::filesystem::path& source, const std::filesystem::path& sealed, std::uint32_t rate,
                         std::uint64_t frames) {
  auto pending = sealed;
  pending.replace_extension("pending");
  DRAVENIL_TRY(bundle::remove_file(pending));

  auto in = files::open_read(source);
  if (!in) return std::unexpected(bundle::io_error(source, in.error()));
  auto out = files::create_exclusive(pending);
  if (!out) return std::unexpected(bundle::io_error(pending, out.error()));
  if (::lseek(in->get(), static_cast<off_t>(audio::recorded_caf::header_size), SEEK_SET) < 0) {
    return std::unexpected(bundle::io_error(source, files::last_error()));
  }
  if (auto failed = files::write_all(out->get(), audio::recorded_caf::header(rate, true, frames)); failed) {
    return std::unexpected(bundle::io_error(pending, failed));
  }
  if (frames >= kExtentLimit) return std::unexpected(unreadable(source, "source extent overflow"));

  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t remaining = frames * 4;
  while (remaining > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
    auto got = files::read_some(in->get(), std::span(buffer).first(want));
    if (!got) return std::unexpected(bundle::io_error(source, got.error()));
    if (*got < want) {
      return std::unexpected(core::EngineError::IoError{source.string(), "the source ended inside the prefix"});
    }
    if (auto failed = files::write_all(out->get(), std::span(buffer).first(want)); failed) {
      return std::unexpected(bundle::io_error(pending, failed));
    }
    remaining -= want;
  }
  if (auto failed = files::sync(out->get()); failed) return std::unexpected(bundle::io_error(pending, failed));
  if (out->reset() != 0) return std::unexpected(bundle::io_error(pending, files::last_error()));
  DRAVENIL_TRY(bundle::sync_dir(sealed.parent_path()));
  return bundle::rename_durably(pending, sealed);
}

}  // namespace

core::Result<Sealed> repair(const std::filesystem::path& package, const core::RecordingId& recording,
                            std::uint32_t ordinal, std::uint32_t rate, std::uint64_t frames) {
  auto source = DRAVENIL_TRY(owned(package, recording, ordinal, false));
  auto original = DRAVENIL_TRY(inspect_source(source, rate));
  if (original.frames < frames) {
    return std::unexpected(unreadable(source, "recording source is shorter than the sealed prefix"));
  }

  Sealed result{relative(recording, ordinal, true), {}};
  const auto sealed_path = package / "media" / result.relative;
  struct stat facts {};
  if (::lstat(sealed_path.c_str(), &facts) != 0) {
    DRAVENIL_TRY(build(source, sealed_path, rate, frames));
  } else {
    // A copy left by an earlier attempt: reused only when it is exactly the prefix.
    auto sealed = DRAVENIL_TRY(owned(package, recording, ordinal, true));
    auto found = DRAVENIL_TRY(inspect_source(sealed, rate));
    if (found.partial_bytes != 0 || found.frames != frames || !found.sealed) {
      return std::unexpected(unreadable(sealed, "existing repair disagrees with common prefix"));
    }
    auto same = DRAVENIL_TRY(matches_original_prefix(source, sealed, frames));
    if (!same) return std::unexpected(unreadable(sealed, "existing repair differs from retained original prefix"));
  }
  result.hash = DRAVENIL_TRY(hash(sealed_path));
  return result;
}

}  // namespace dravenil::session::recording::source
