#include "snapshot/project.h"

#include "companions/sources.h"
#include "dravenil-core/chapter_list.h"
#include "dravenil-core/edl/timeline.h"
#include "processing/commands.h"
#include "session/open.h"
#include "transcript/transcript_fields.h"

namespace dravenil::session::snapshot {

namespace {

void add_track_warnings(const Open& open, std::vector<core::Warning>& warnings) {
  const std::uint32_t session_rate = open.rate.value_or(core::SampleRate{0}).value;
  for (const auto& track : open.tracks) {
    const auto& decoded = track.row.decoded;
    if (!decoded) continue;
    if (decoded->resampled) {
      warnings.push_back(
          core::Warning::resampled_on_import(track.id(), track.row.name, track.row.source_rate.value, session_rate));
    }
    if (decoded->downmixed) warnings.push_back(core::Warning::downmixed_on_import(track.id(), track.row.name));
  }
}

void add_transport_warning(const Open& open, std::vector<core::Warning>& warnings) {
  if (!open.transport) return;
  // Every read of the transport takes its control lock, so even this query
  // needs it mutable; nothing of the open state changes.
  const std::uint64_t overflows = const_cast<audio::Transport&>(*open.transport).retire_overflows();
  if (overflows != 0) warnings.push_back(core::Warning::retire_list_overflow(overflows));
}

// Companion files go stale when the history moved or their sources changed
// since they were written. The fingerprint is worked out only when there is a
// record to compare it with.
void mark_staleness(const Open& open, core::SessionSnapshot& shown) {
  const auto& records = open.companions;
  if (!records.transcripts && !records.chapters) return;
  const core::EditId cursor = open.history.cursor_seq();
  const std::uint64_t sources = companions::sources(open);
  shown.transcripts_stale = core::is_stale(records.transcripts, cursor, sources);
  shown.chapters_stale = core::is_stale(records.chapters, cursor, sources);
  shown.companions_stale = shown.transcripts_stale || shown.chapters_stale;
}

}  // namespace

core::SessionSnapshot project(const core::Uuid& session_id, const Open& open, bool ubiquitous,
                              core::EditProjection* projection) {
  const core::Frames session_len = open.tracks.session_len();
  core::EditProjection own;
  if (!projection) {
    own = open.history.project(session_len);
    projection = &own;
  }
  const core::SampleRate rate = open.rate.value_or(core::SampleRate{0});

  core::SessionSnapshot shown;
  shown.studio = processing::project(open);
  shown.session_id = session_id;
  shown.title = open.title;
  shown.session_rate = rate;
  shown.session_len = session_len;
  shown.tracks.reserve(open.tracks.size());
  for (const auto& track : open.tracks) {
    shown.tracks.push_back(track.snapshot());
    const auto run = open.speakers.current.find(track.id());
    if (run != open.speakers.current.end()) shown.tracks.back().speaker_run = run->second;
  }
  shown.recordings = open.recordings;
  if (ubiquitous) shown.warnings.push_back(core::Warning::synced_folder());
  add_track_warnings(open, shown.warnings);
  add_transport_warning(open, shown.warnings);
  shown.settings = open.settings.resolve(open.rate);
  shown.chapters = core::chapter_list(open.chapter_memo.chapters(open.history), *projection->timeline, rate);
  shown.last_companions = open.companions;
  mark_staleness(open, shown);
  // Hands over only the cuts: the time line stays for the transcript fields.
  std::move(*projection).fill(shown);
  transcript::snapshot::transcript_fields(open, projection->timeline).fill(shown);
  return shown;
}

}  // namespace dravenil::session::snapshot
