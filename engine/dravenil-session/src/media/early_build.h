#pragma once

// The cache build of an import, started before the file is claimed: it decodes
// the temporary copy while the copy is being made, into staged cache files
// named after the import's request, so that decoding overlaps copying and
// hashing. The durable steps keep their order: the copy is made durable, the
// claim records the track, and only then are the staged files committed as the
// track's cache entry. A staged build that cannot serve the claimed track (a
// duplicate, a failed or cancelled claim, another session rate, a copy that
// did not end at the expected length, a failed build) is discarded; the job
// then builds the entry from the media file as before.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>

#include "dravenil-audio/arriving_file.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-audio/cache_build.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session::media {

class EarlyBuild {
 public:
  // Starts decoding `copy` (expected to reach `length` bytes) at `rate` on a
  // thread "dravenil-decode". The build shares the import's control: its cancel
  // flag stops it, and it reports its progress there.
  EarlyBuild(audio::CacheDir cache, const std::filesystem::path& copy, const core::Uuid& key, std::uint64_t length,
             std::uint32_t rate, audio::BuildControl& control);
  EarlyBuild(const EarlyBuild&) = delete;
  EarlyBuild& operator=(const EarlyBuild&) = delete;
  // Stops the build unless it was taken, waits for it and removes its files.
  ~EarlyBuild();

  // What the copy reports its progress to.
  audio::ArrivingFile& arriving() { return arriving_; }

  // Waits for the build. Gives the staged entry when it was built at `rate`
  // from the whole copy; the caller then commits it. Otherwise its files are
  // gone and nothing is given.
  std::optional<audio::StagedEntry> take(std::uint32_t rate);

 private:
  void stop();

  audio::CacheDir cache_;
  core::Uuid key_;
  audio::ArrivingFile arriving_;
  std::optional<core::Result<audio::StagedEntry>> result_;
  bool taken_ = false;
  std::jthread thread_;
};

}  // namespace dravenil::session::media
