#include "transcript/epoch/pause_set.h"

#include "transcript/epoch/track_reader.h"
#include "transcript/pause_state.h"
#include "transcript/refresh_inputs.h"
#include "transcript/transcript_store.h"
#include "transcript/wordless.h"

namespace dravenil::session::transcript::pause_set {

PauseKey PauseKey::of(const TranscriptStore& store, const refresh::Inputs& inputs) {
  PauseKey key;
  for (const refresh::TrackInfo& track : inputs.tracks) key.tracks.emplace_back(track.id, track.cache != nullptr);
  key.revision = store.revision;
  key.long_pause = inputs.long_pause;
  key.session_len = inputs.session_len;
  return key;
}

void pause_tracks(const TranscriptStore& store, const refresh::Inputs& inputs, PauseTracks& out) {
  out.words.assign(inputs.tracks.size(), {});
  out.tracks.clear();
  for (std::size_t i = 0; i < inputs.tracks.size(); ++i) {
    const refresh::TrackInfo& info = inputs.tracks[i];
    std::optional<float> level;
    if (auto it = store.transcripts.find(info.id); it != store.transcripts.end()) {
      level = it->second.speech_level;
      for (const core::Word& word : it->second.words) out.words[i].push_back(core::FrameSpan{word.start, word.end});
    }
    out.tracks.push_back(core::transcript::pauses::PauseTrack{level, out.words[i], info.id, info.cache != nullptr});
  }
}

std::vector<std::optional<float>> levels(const TranscriptStore& store, const refresh::Inputs& inputs) {
  std::vector<std::optional<float>> out;
  out.reserve(inputs.tracks.size());
  for (const refresh::TrackInfo& info : inputs.tracks) {
    auto it = store.transcripts.find(info.id);
    out.push_back(it == store.transcripts.end() ? std::nullopt : it->second.speech_level);
  }
  return out;
}

refresh::RefreshOutcome outcome_of(const core::EngineError& error) {
  if (const auto* unreadable = error.get_if<core::EngineError::CacheUnreadable>())
    return refresh::TrackUnreadable{unreadable->track_id};
  if (const auto* not_ready = error.get_if<core::EngineError::TrackNotReady>())
    return refresh::TrackUnreadable{not_ready->track_id};
  return refresh::DerivationFailed{};
}

refresh::RefreshOutcome refresh_pauses(db::Connection& db, TranscriptStore& store, const refresh::Inputs& inputs,
                                       std::atomic<std::uint64_t>* reads) {
  PauseKey key = PauseKey::of(store, inputs);
  if (store.pauses.key && *store.pauses.key == key) return refresh::Refreshed{};

  if (store.rebuild_state == RebuildState::all_pending || store.rebuild_state == RebuildState::pauses_pending) {
    // The background rebuild owns the pauses: show none, and name the tracks
    // it will derive them for (a track with audio and no words has none).
    store.pauses.set.pauses.clear();
    store.pauses.set.sounds.clear();
    store.pauses.set.unready.clear();
    for (const refresh::TrackInfo& info : inputs.tracks)
      if (!info.cache || store.transcripts.contains(info.id)) store.pauses.set.unready.push_back(info.id);
    return refresh::Refreshed{};
  }

  PauseTracks tracks;
  pause_tracks(store, inputs, tracks);
  TrackReader reader(inputs.track_ids, inputs.caches, inputs.session_len, TrackReader::Missing::not_ready);
  reader.count_into(reads);
  auto derived = core::transcript::pauses::derive_pauses(tracks.tracks, inputs.long_pause, inputs.grid, reader);
  if (!derived) return outcome_of(derived.error());
  store.pauses.set = std::move(*derived);
  store.pauses.key = std::move(key);
  wordless::store_derived(db, store, inputs);
  return refresh::Refreshed{};
}

}  // namespace dravenil::session::transcript::pause_set
