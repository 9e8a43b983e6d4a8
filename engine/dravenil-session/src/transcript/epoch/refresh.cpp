#include "transcript/epoch/refresh.h"

#include <unordered_map>
#include <utility>

#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/membership/membership.h"
#include "session/open.h"
#include "transcript/epoch.h"
#include "transcript/epoch/effective_overlays.h"
#include "transcript/epoch/pause_set.h"
#include "transcript/epoch/track_reader.h"
#include "transcript/refresh_inputs.h"
#include "transcript/shared.h"

namespace dravenil::session::transcript::refresh {
namespace {

// Step 1: a track without readable audio ends its transcription jobs.
void fail_jobs_without_audio(shared::Shared& shared, const Open& open) {
  std::vector<core::TrackId> lost;
  for (const Track& track : open.tracks)
    if (!track.is_ready() || !track.cache) lost.push_back(track.id());
  if (lost.empty()) return;
  auto jobs = shared.jobs();
  const job_table::JobState failed{job_table::JobState::Failed{
      core::TranscriptionFailure{core::TranscriptionFailureCode::read_failed, std::nullopt}}};
  for (const core::TrackId& track : lost) jobs->fail_track(track, failed);
}

bool provisional(RebuildState state) {
  return state == RebuildState::all_pending || state == RebuildState::membership_pending;
}

// Step 7, full: decides membership from the levels, reading what the cache
// lacks. The cache is kept for the next refresh while its audio is the same.
std::expected<std::map<core::ViewRef, core::CutId>, RefreshOutcome> full_membership(
    TranscriptStore& store, const Inputs& inputs, std::span<const core::Token> tokens,
    std::span<const core::CutSnapshot> cuts, std::atomic<std::uint64_t>* reads) {
  const std::vector<std::optional<float>> levels = pause_set::levels(store, inputs);
  project::AudioKey key = project::AudioKey::of(inputs, levels);
  if (!store.membership.cache || !store.membership.key || *store.membership.key != key) {
    store.membership.cache = std::make_shared<core::transcript::deletion::FrameCache>(inputs.grid, levels);
    store.membership.key = std::move(key);
  }
  const std::vector<core::transcript::membership::ActiveCut> active = active_cuts(cuts);
  TrackReader reader(inputs.track_ids, inputs.caches, inputs.session_len, TrackReader::Missing::silence);
  reader.count_into(reads);
  if (auto read = read_membership_levels(*store.membership.cache, tokens, active, store.cut_sources, store.kept_sources,
                                         reader);
      !read)
    return std::unexpected(pause_set::outcome_of(read.error()));
  // Everything it reads is cached now; the fill only guards that promise.
  auto decided = core::transcript::deletion::fill(
      *store.membership.cache,
      [&](const core::transcript::deletion::FrameCache& cache) {
        return core::transcript::membership::membership_with_kept(tokens, inputs.track_ids, active, store.cut_sources,
                                                                  store.kept_sources, cache);
      },
      reader);
  if (!decided) return std::unexpected(pause_set::outcome_of(decided.error()));
  return std::move(*decided);
}

// Step 5: the view before cut membership. It is projected again only when
// one of its inputs changed; cut commands change none of them.
core::transcript::view::Projection projected(Open& open, const Inputs& inputs) {
  TranscriptStore& store = open.transcripts;
  ProjectionKey key;
  key.tracks.reserve(inputs.tracks.size());
  for (const TrackInfo& info : inputs.tracks) {
    const auto stored = store.transcripts.find(info.id);
    key.tracks.push_back({info.id, info.participant,
                          stored == store.transcripts.end() ? std::nullopt : std::optional(stored->second.id)});
  }
  key.revision = store.revision;
  key.overlays = effective::effective_overlays(open.history, store.stored_jobs);
  key.dismissed_sounds = effective::dismissed_sounds(open.history);
  key.rate = inputs.rate.value;
  key.discourse_fillers = inputs.discourse_fillers;
  const core::transcript::pauses::PauseSet& pauses = store.pauses.set;
  if (store.projection && store.projection->key == key && store.projection->pauses == pauses.pauses &&
      store.projection->sounds == pauses.sounds)
    return store.projection->projection;

  core::transcript::view::ProjectionInput view;
  view.tracks = project_view(open, inputs);
  view.overlays = key.overlays;
  view.pauses = pauses.pauses;
  view.sounds = pauses.sounds;
  view.dismissed_sounds = key.dismissed_sounds;
  view.rate = key.rate;
  view.discourse_fillers = key.discourse_fillers;
  core::transcript::view::Projection projection = core::transcript::view::project(view);
  store.projection = ProjectionMemo{std::move(key), pauses.pauses, pauses.sounds, projection};
  return projection;
}

}  // namespace

core::Result<void> read_membership_levels(core::transcript::deletion::FrameCache& cache,
                                          std::span<const core::Token> tokens,
                                          std::span<const core::transcript::membership::ActiveCut> active,
                                          std::span<const core::transcript::membership::CutSource> sources,
                                          std::span<const core::transcript::membership::KeptSource> kept,
                                          core::transcript::deletion::SampleReader& reader) {
  const std::vector<core::FrameSpan> spans =
      core::transcript::membership::membership_reads_with_kept(tokens, active, sources, kept);
  std::vector<core::SampleSpan> samples;
  samples.reserve(spans.size());
  for (const core::FrameSpan& span : spans) samples.push_back({span.from.value, span.to.value});
  return core::transcript::deletion::prefetch(cache, samples, reader);
}

std::vector<core::transcript::view::TrackTranscript> project_view(const Open& open, const Inputs& inputs) {
  const TranscriptStore& store = open.transcripts;
  std::vector<core::transcript::view::TrackTranscript> tracks;
  tracks.reserve(inputs.tracks.size());
  for (const TrackInfo& info : inputs.tracks) {
    core::transcript::view::TrackTranscript track;
    track.track = info.id;
    track.binding = info.participant;
    if (auto it = store.transcripts.find(info.id); it != store.transcripts.end()) {
      const core::StoredTranscript& stored = it->second;
      track.has_transcript = true;
      track.transcript = stored.id;
      track.locale = stored.locale.text();
      track.words.reserve(stored.words.size());
      for (const core::Word& word : stored.words) {
        track.words.push_back(core::transcript::view::StoredWord{
            word.text, word.confidence ? std::optional(word.confidence->value()) : std::nullopt, word.start, word.end});
      }
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

RefreshOutcome refresh(Sinks sinks, Open& open, const core::EditProjection& edits, bool replaced) {
  fail_jobs_without_audio(sinks.shared, open);

  const std::optional<Inputs> inputs = Inputs::of(open);
  if (!inputs) return Refreshed{};
  TranscriptStore& store = open.transcripts;

  RefreshOutcome pauses = pause_set::refresh_pauses(open.db.conn(), store, *inputs, sinks.reads);
  if (!std::holds_alternative<Refreshed>(pauses)) return pauses;

  core::transcript::view::Projection projection = projected(open, *inputs);

  std::map<core::ViewRef, core::CutId> membership;
  if (!edits.cuts.empty() && !projection.tokens.empty()) {
    if (provisional(store.rebuild_state)) {
      membership = provisional_membership(projection.tokens, store.cut_sources, edits.cuts);
    } else {
      auto full = full_membership(store, *inputs, projection.tokens, edits.cuts, sinks.reads);
      if (!full) return full.error();
      membership = std::move(*full);
    }
  }
  projection = std::move(projection).with_cuts(membership);

  const std::vector<std::optional<float>> levels = pause_set::levels(store, *inputs);
  epoch::AlignmentInputs alignment =
      epoch::alignment_inputs(store.alignment.passes, store.alignment.generation, store, *inputs);
  epoch::publish(store, sinks.epoch,
                 epoch::Publication{*inputs, levels, edits, std::move(projection), std::move(membership), replaced,
                                    std::move(alignment)});
  return Refreshed{};
}

}  // namespace dravenil::session::transcript::refresh
