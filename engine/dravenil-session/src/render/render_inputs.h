#pragma once

// The frozen input of one export: the edited programme, the audio of every
// track to render it from, and the export snapshot its companion files are
// written from. Compiled under the core lock and never changed afterwards, so
// export threads read it without the lock while the user goes on editing.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-core/edl/edl.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/export/export_snapshot.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"
#include "dravenil-studio/cache_users.h"
#include "processing/live_levels.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::render {

struct RenderTrack {
  core::TrackId track;
  // The studio's processed cache while it is in use for the track, else the
  // track's own cache.
  std::shared_ptr<const audio::TrackCache> cache;
  // Keeps the processed cache's files from being retired while the render
  // reads them; none for the track's own cache.
  std::optional<dravenil::studio::User> user;
  // The studio's live lane levels, present only with a processed cache.
  std::optional<processing::live::LaneLevels> levels;
  bool processed = false;
};

struct RenderInputs {
  // The kept source ranges of the edited programme.
  core::edl::Playlist playlist;
  // One per track, in track order.
  std::vector<RenderTrack> tracks;
  std::shared_ptr<const core::ExportSnapshot> snapshot;
  // The longest track, in frames.
  core::Frames length;
  core::SampleRate rate;
};

// The render track of every track, in track order: TrackNotReady for the first
// track without an open cache, or the failure to open a processed cache. No
// partial list is kept: users taken for earlier tracks go with it. `users`
// absent means the studio has no registry, so no processed cache is read.
core::Result<std::vector<RenderTrack>> render_tracks(const Open& open, const std::filesystem::path& package,
                                                     const std::optional<dravenil::studio::CacheUsers>& users);

// Under the core lock: the inputs of the edited mix. With `check_studio`, a
// running studio job answers SessionBusy and a track without a processed cache
// matching the studio's settings RenderFailed. InvalidRange while the session
// has no rate (no audio yet).
core::Result<std::shared_ptr<const RenderInputs>> compile_within(Core& core, const Open& open, bool check_studio);

}  // namespace dravenil::session::render
