#include "speakers/store.h"

#include "db/speakers.h"
#include "dravenil-core/transcript/speakers/speaker_lists.h"
#include "dravenil-core/try.h"

namespace dravenil::session::speakers::store {

core::Result<SpeakerStore> SpeakerStore::load(db::Connection& conn) {
  auto loaded = DRAVENIL_TRY(db::speakers::load_speakers(conn));
  SpeakerStore store;
  store.bindings = std::move(loaded.bindings);
  store.current = std::move(loaded.current);
  store.runs.reserve(loaded.runs.size());
  for (auto& record : loaded.runs) {
    const core::SpeakerRunId id = record.run.id;
    store.runs.insert_or_assign(id, std::move(record));
  }
  return store;
}

std::optional<core::SpeakerRunId> SpeakerStore::reusable(const core::TrackId& track,
                                                         const core::transcript::speakers::SpeakerRunKey& key) const {
  if (const auto* record = current_run(track); record != nullptr && record->run.answers(track, key)) {
    return record->run.id;
  }
  return core::transcript::speakers::newest_matching_run(runs, track, key);
}

const core::transcript::speakers::RunRecord* SpeakerStore::current_run(const core::TrackId& track) const {
  const auto named = current.find(track);
  if (named == current.end()) return nullptr;
  const auto found = runs.find(named->second);
  return found == runs.end() ? nullptr : &found->second;
}

std::optional<core::transcript::view::SpeakerDetection> SpeakerStore::track_run(
    const core::TrackId& track, const core::transcript::speakers::Bindings& bindings) const {
  const core::transcript::speakers::RunRecord* record = current_run(track);
  if (record == nullptr) return std::nullopt;
  return core::transcript::view::SpeakerDetection{bindings.of_run(record->run.id), record->activity, record->run.id};
}

}  // namespace dravenil::session::speakers::store
