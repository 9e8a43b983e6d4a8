#include "companions/capture.h"

#include <memory>

#include "companions/sources.h"
#include "dravenil-core/chapter_list.h"
#include "dravenil-core/edl/edl.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "session/open.h"

namespace dravenil::session::companions {

core::ExportSnapshot capture(const Open& open, const core::edl::Playlist& playlist, core::SampleRate rate) {
  core::ExportSnapshot snapshot;
  // The published index, not the live one: its words are those the basis names.
  snapshot.index = open.transcripts.published;
  snapshot.timeline = std::make_shared<const core::edl::Timeline>(core::edl::Timeline::make(playlist.ranges));
  snapshot.chapters = core::chapter_list(open.chapter_memo.chapters(open.history), *snapshot.timeline, rate);
  snapshot.basis = core::PlanBasis{open.history.cursor_seq(), snapshot.index->revision()};
  snapshot.participant_names.reserve(open.participants.size());
  for (const auto& row : open.participants) snapshot.participant_names.emplace(row.id, row.name);
  snapshot.directions.reserve(open.transcripts.transcripts.size());
  for (const auto& [track, transcript] : open.transcripts.transcripts) {
    snapshot.directions.emplace(track, core::text_direction_of_track(transcript.locale));
  }
  snapshot.sources = sources(open);
  snapshot.rate = rate;
  return snapshot;
}

}  // namespace dravenil::session::companions
