#include "render/render_inputs.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "companions/capture.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/edit_projection.h"
#include "dravenil-core/try.h"
#include "processing/commands.h"
#include "processing/store.h"
#include "session/core.h"
#include "session/open.h"

namespace dravenil::session::render {

namespace {

// What the studio check allows: a running job or a track without a matching
// processed cache stops the export before anything is opened.
core::Result<void> studio_allows(Core& core, const Open& open) {
  const processing::ExportCheck check = processing::export_check_within(core, open);
  if (std::holds_alternative<processing::ExportCheck::Running>(check.value)) {
    return std::unexpected(core::EngineError::SessionBusy{});
  }
  if (const auto* refused = std::get_if<processing::ExportCheck::Refused>(&check.value)) {
    return std::unexpected(core::EngineError::RenderFailed{
        fmt::format("track {} has no Studio cache matching the requested settings and balance: {}",
                    refused->track.to_string(), processing::issue_name(refused->issue))});
  }
  return {};
}

}  // namespace

core::Result<std::vector<RenderTrack>> render_tracks(const Open& open, const std::filesystem::path& package,
                                                     const std::optional<dravenil::studio::CacheUsers>& users) {
  const bool studio_on = open.studio_store.switches.any_on() && users.has_value();
  const audio::CacheDir dir = audio::CacheDir::in_bundle(package);
  std::vector<RenderTrack> tracks;
  tracks.reserve(open.tracks.size());
  for (const Track& track : open.tracks) {
    if (!track.cache) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
    const core::StudioRecord* record =
        studio_on ? processing::store::effective_record(open.studio_store.records, track.id()) : nullptr;
    if (!record) {
      tracks.push_back(RenderTrack{track.id(), track.cache, std::nullopt, std::nullopt, false});
      continue;
    }
    // The user is taken before the file is opened, so a retirement racing
    // this compile cannot delete the cache between the two.
    dravenil::studio::User user = users->acquire({record->key, track.id()});
    auto processed =
        DRAVENIL_TRY(audio::TrackCache::open_processed(dir, track.id(), record->key, track.cache->frames()));
    tracks.push_back(RenderTrack{track.id(), std::make_shared<const audio::TrackCache>(std::move(processed)),
                                 std::move(user),
                                 processing::live::levels(*record, open.transcripts.lanes->lanes(), track.id()), true});
  }
  return tracks;
}

core::Result<std::shared_ptr<const RenderInputs>> compile_within(Core& core, const Open& open, bool check_studio) {
  if (check_studio) DRAVENIL_TRY(studio_allows(core, open));
  for (const Track& track : open.tracks) {
    if (!track.is_ready() || !track.cache) return std::unexpected(core::EngineError::TrackNotReady{track.id()});
  }
  if (!open.rate) return std::unexpected(core::EngineError::InvalidRange{});

  auto inputs = std::make_shared<RenderInputs>();
  inputs->rate = *open.rate;
  inputs->length = open.tracks.session_len();
  inputs->tracks = DRAVENIL_TRY(render_tracks(open, core.bundle(), core.studio().cache_users()));
  inputs->playlist = open.history.project(inputs->length).playlist;
  inputs->snapshot =
      std::make_shared<const core::ExportSnapshot>(companions::capture(open, inputs->playlist, inputs->rate));
  return std::shared_ptr<const RenderInputs>(std::move(inputs));
}

}  // namespace dravenil::session::render
