#pragma once

// The loudness sidecar of a measured voice: "<track>.<key>.loudness" in the
// cache folder keeps a voice's integrated loudness so that it is measured once.
// It is trusted only while the measured file is provably the same one (inode,
// length, modification time) and the track's sidecar is unchanged; anything
// else reads as "no sidecar", and the voice is measured again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "dravenil-audio/sidecar.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-studio/studio_error.h"

namespace dravenil::studio::loudness {

// The identity of a file on disk.
struct Stamp {
  std::uint64_t inode = 0;
  std::uint64_t length = 0;
  // Nanoseconds since 1970-01-01 00:00 UTC.
  std::uint64_t modified_ns = 0;

  // Absent when the file's facts cannot be read or it was modified before 1970.
  static std::optional<Stamp> of(const std::filesystem::path& path);

  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The measured audio: its file and the key it is stored under.
struct Audio {
  std::filesystem::path path;
  core::ContentHash key;
};

// "<sidecar's track>.<key>.loudness" in the cache folder.
std::filesystem::path path(const std::filesystem::path& cache_folder, const audio::Sidecar& sidecar,
                           const core::ContentHash& key);

// Stores `integrated` (absent: the measurement gave none) for the audio, through
// a file in "tmp/" renamed into place. "metered audio unreadable" when the audio
// file has no stamp.
std::expected<void, StudioError> write(const std::filesystem::path& cache_folder, const audio::Sidecar& sidecar,
                                       const Audio& audio, std::optional<double> integrated);

// The stored figure when a trustworthy sidecar exists (itself absent when the
// measurement gave none); absent otherwise. Never fails.
std::optional<std::optional<double>> read(const std::filesystem::path& cache_folder, const audio::Sidecar& sidecar,
                                          const Audio& audio);

// What read() makes of the sidecar text `text`: the stored figure when the text
// is the sidecar of the audio keyed `key` measured for `sidecar`, and the stamp
// it recorded is `current` (the measured file's stamp now); absent otherwise.
std::optional<std::optional<double>> parse(std::string_view text, const audio::Sidecar& sidecar,
                                           const core::ContentHash& key, const std::optional<Stamp>& current);

// Deletes every loudness sidecar of the cache folder that is not in `keep`;
// other files are never touched. A failed deletion does not stop the sweep: the
// last one is returned at the end.
std::expected<void, StudioError> sweep(const std::filesystem::path& cache_folder,
                                       const std::set<std::filesystem::path>& keep);

}  // namespace dravenil::studio::loudness
