#pragma once

// What the companion files of one export (transcripts, chapters) are written
// from: the programme, transcript and speakers exactly as they were when the
// export was planned, captured under the core lock and never changed after,
// so the writers read it on their own threads while the user goes on editing.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dravenil-core/chapter_snapshot.h"
#include "dravenil-core/companion_records.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/units.h"

namespace dravenil::core {

namespace edl {
class Timeline;
}
namespace transcript::view {
class TokenIndex;
}

struct ExportSnapshot {
  // The kept ranges of the rendered programme laid end to end.
  std::shared_ptr<const edl::Timeline> timeline;
  // The chapters in force, placed on that timeline.
  std::vector<ChapterSnapshot> chapters;
  // The words of the transcript revision in `basis`.
  std::shared_ptr<const transcript::view::TokenIndex> index;
  // Every participant's name, retired ones included.
  std::unordered_map<ParticipantId, std::string> participant_names;
  // The text direction of each track that has a stored transcript.
  std::unordered_map<TrackId, TextDirection> directions;
  // The edit-history cursor and transcript revision the capture was taken at.
  PlanBasis basis;
  // The fingerprint of the transcripts, speaker runs and participants.
  std::uint64_t sources = 0;
  SampleRate rate;
};

}  // namespace dravenil::core
