#include "dravenil-session/snapshot/project.h"

#include "dravenil-session/session/open.h"
#include "dravenil-session/studio/commands.h"

namespace dravenil::session::snapshot {

namespace {

void add_track_warnings(const Open& open, std::vector<core::Warning>& warnings) {
  const std::uint32_t session_rate = open.rate.value_or(core::SampleRate{0}).value;
  for (const auto& track : open.tracks) {
    const auto& decoded = track.row.decoded;
    if (!decoded) continue;
    if (decoded->resampled) {
      warnings.push_back(core::Warning::resampled_on_import(track.id(), track.row.name,
                                                            track.row.source_rate.value, session_rate));
    }
    if (decoded->downmixed) warnings.push_back(core::Warning::downmixed_on_import(track.id(), track.row.name));
  }
}

}  // namespace

core::SessionSnapshot project(const core::Uuid& session_id, const Open& open, bool ubiquitous,
                              const core::EditProjection* projection) {
  const core::Frames session_len = open.tracks.session_len();
  core::EditProjection own;
  if (!projection) {
    own = open.history.project(session_len);
    projection = &own;
  }

  core::SessionSnapshot shown;
  shown.session_id = session_id;
  shown.title = open.title;
  shown.session_rate = open.rate.value_or(core::SampleRate{0});
  shown.session_len = session_len;
  shown.tracks.reserve(open.tracks.size());
  for (const auto& track : open.tracks) shown.tracks.push_back(track.snapshot());
  shown.recordings = open.recordings;
  if (ubiquitous) shown.warnings.push_back(core::Warning::synced_folder());
  add_track_warnings(open, shown.warnings);
  shown.settings = open.settings.resolve(open.rate);
  shown.last_companions = open.companions;
  shown.studio = studio::project(open);
  projection->fill(shown);
  return shown;
}

}  // namespace dravenil::session::snapshot
