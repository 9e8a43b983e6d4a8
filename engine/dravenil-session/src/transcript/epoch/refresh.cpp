#include "transcript/epoch/refresh.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>

#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/membership/membership.h"
#include "dravenil-core/transcript/membership/membership_state.h"
#include "dravenil-core/transcript/speakers/bindings.h"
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

core::Result<void> prefetch_spans(core::transcript::deletion::FrameCache& cache, std::span<const core::FrameSpan> spans,
                                  core::transcript::deletion::SampleReader& reader) {
  std::vector<core::SampleSpan> samples;
  samples.reserve(spans.size());
  for (const core::FrameSpan& span : spans) samples.push_back({span.from.value, span.to.value});
  return core::transcript::deletion::prefetch(cache, samples, reader);
}

// The decision kept from the last refresh when it was made over the same
// tokens (or tokens that lie as they did), sources, kept records and audio;
// else a new one with nothing decided.
DecidedMembership& decision(TranscriptStore& store, const Inputs& inputs, const ProjectionMemo& memo) {
  std::shared_ptr<DecidedMembership>& decided = store.membership.decided;
  bool reusable = decided && decided->key == *store.membership.key && decided->tracks == inputs.track_ids &&
                  decided->sources == store.cut_sources.size() && decided->kept == store.kept_sources.size();
  if (reusable && decided->projection != memo.generation) {
    reusable = decided->state.same_layout(memo.projection.tokens);
    if (reusable) decided->projection = memo.generation;
  }
  if (!reusable) {
    decided = std::make_shared<DecidedMembership>(DecidedMembership{
        core::transcript::membership::MembershipState(memo.projection.tokens, store.cut_sources, store.kept_sources),
        memo.generation, *store.membership.key, inputs.track_ids, store.cut_sources.size(), store.kept_sources.size()});
  }
  return *decided;
}

// Step 7: decides membership from the levels, reading what the cache lacks,
// for the tokens the changed cuts can reach (all of them the first time).
// The cache is kept for the next refresh while its audio is the same.
// Answers the positions decided.
std::expected<std::vector<std::size_t>, RefreshOutcome> decide_membership(TranscriptStore& store, const Inputs& inputs,
                                                                          const ProjectionMemo& memo,
                                                                          std::span<const core::CutSnapshot> cuts,
                                                                          std::atomic<std::uint64_t>* reads) {
  const std::vector<std::optional<float>> levels = pause_set::levels(store, inputs);
  project::AudioKey key = project::AudioKey::of(inputs, levels);
  if (!store.membership.cache || !store.membership.key || *store.membership.key != key) {
    store.membership.cache = std::make_shared<core::transcript::deletion::FrameCache>(inputs.grid, levels);
    store.membership.key = std::move(key);
  }
  const std::span<const core::Token> tokens = memo.projection.tokens;
  core::transcript::membership::MembershipState& state = decision(store, inputs, memo).state;
  const std::vector<std::size_t> positions = state.install(tokens, active_cuts(cuts));

  // Installed but not decided, the state must not outlive a failure.
  const auto failed = [&](const core::EngineError& error) {
    store.membership.decided.reset();
    return std::unexpected(pause_set::outcome_of(error));
  };
  TrackReader reader(inputs.track_ids, inputs.caches, inputs.session_len, TrackReader::Missing::silence);
  reader.count_into(reads);
  if (auto read = prefetch_spans(*store.membership.cache, state.reads(tokens, positions), reader); !read)
    return failed(read.error());
  // Everything it reads is cached now; the fill only guards that promise.
  auto decided = core::transcript::deletion::fill(
      *store.membership.cache,
      [&](const core::transcript::deletion::FrameCache& cache) {
        return state.decide(tokens, positions, inputs.track_ids, cache);
      },
      reader);
  if (!decided) return failed(decided.error());
  state.settle(tokens, positions, *decided);
  return positions;
}

// Step 5: the view before cut membership. It is projected again only when
// one of its inputs changed; cut commands change none of them.
ProjectionMemo& projected(Open& open, const Inputs& inputs) {
  static std::atomic<std::uint64_t> generations{0};
  TranscriptStore& store = open.transcripts;
  ProjectionKey key;
  key.tracks.reserve(inputs.tracks.size());
  std::vector<std::optional<core::transcript::view::SpeakerDetection>> speakers = track_speakers(open, inputs);
  for (std::size_t i = 0; i < inputs.tracks.size(); ++i) {
    const TrackInfo& info = inputs.tracks[i];
    const auto stored = store.transcripts.find(info.id);
    ProjectionKey::Track& track = key.tracks.emplace_back(
        ProjectionKey::Track{info.id,
                             info.participant,
                             stored == store.transcripts.end() ? std::nullopt : std::optional(stored->second.id),
                             std::nullopt,
                             {}});
    if (speakers[i]) {
      track.speaker_run = speakers[i]->run_id;
      track.slots = speakers[i]->bindings;
    }
  }
  for (const auto& participant : open.participants) {
    if (participant.retired) key.retired.push_back(participant.id);
  }
  key.revision = store.revision;
  key.rows =
      effective::view_rows(open.history, store.stored_jobs, store.projection ? store.projection->key.rows : nullptr);
  key.rate = inputs.rate.value;
  key.discourse_fillers = inputs.discourse_fillers;
  const core::transcript::pauses::PauseSet& pauses = store.pauses.set;
  if (store.projection && store.projection->pauses == pauses.pauses && store.projection->sounds == pauses.sounds &&
      store.projection->key.same_words(key)) {
    ProjectionMemo& memo = *store.projection;
    if (memo.key.same_overlays(key)) {
      memo.key.rows = std::move(key.rows);
      return memo;
    }
    // Overlay edits that move no token are patched in, keeping each token's cut.
    if (memo.basis) {
      if (auto patched = core::transcript::view::patch_overlays(memo.projection, *memo.basis, key.rows->overlays)) {
        memo.key.rows = std::move(key.rows);
        memo.generation = generations.fetch_add(1) + 1;
        memo.patched.insert(memo.patched.end(), patched->begin(), patched->end());
        return memo;
      }
    }
  }

  core::transcript::view::ProjectionInput view;
  view.tracks = project_view(open, inputs, std::move(speakers));
  view.retired = key.retired;
  view.overlays = key.rows->overlays;
  view.pauses = pauses.pauses;
  view.sounds = pauses.sounds;
  view.dismissed_sounds = key.rows->dismissed_sounds;
  view.rate = key.rate;
  view.discourse_fillers = key.discourse_fillers;
  std::shared_ptr<core::transcript::view::ProjectionBasis> basis;
  core::transcript::view::Projection projection = core::transcript::view::project(view, basis);
  store.projection = ProjectionMemo{std::move(key),
                                    generations.fetch_add(1) + 1,
                                    pauses.pauses,
                                    pauses.sounds,
                                    std::move(projection),
                                    false,
                                    std::nullopt,
                                    std::move(basis),
                                    {}};
  return *store.projection;
}

// The places in either ascending list, ascending, each once.
std::vector<std::size_t> merged(std::vector<std::size_t> decided, std::vector<std::size_t> patched) {
  if (patched.empty()) return decided;
  std::ranges::sort(patched);
  std::vector<std::size_t> all;
  all.reserve(decided.size() + patched.size());
  std::ranges::set_union(decided, patched, std::back_inserter(all));
  all.erase(std::ranges::unique(all).begin(), all.end());
  return all;
}

// Each token at `positions` takes its entry in `membership`.
void apply_cuts(std::vector<core::Token>& tokens, std::span<const std::size_t> positions,
                const std::map<core::ViewRef, core::CutId>& membership) {
  for (const std::size_t p : positions) {
    const auto it = membership.find(tokens[p].ref);
    tokens[p].cut = it == membership.end() ? std::nullopt : std::optional(it->second);
  }
}

}  // namespace

core::Result<void> read_membership_levels(core::transcript::deletion::FrameCache& cache,
                                          std::span<const core::Token> tokens,
                                          std::span<const core::transcript::membership::ActiveCut> active,
                                          std::span<const core::transcript::membership::CutSource> sources,
                                          std::span<const core::transcript::membership::KeptSource> kept,
                                          core::transcript::deletion::SampleReader& reader) {
  return prefetch_spans(cache, core::transcript::membership::membership_reads_with_kept(tokens, active, sources, kept),
                        reader);
}

std::vector<std::optional<core::transcript::view::SpeakerDetection>> track_speakers(const Open& open,
                                                                                    const Inputs& inputs) {
  std::vector<std::optional<core::transcript::view::SpeakerDetection>> speakers(inputs.tracks.size());
  // Projects without a detection never walk the history for rebind edits.
  if (open.speakers.current.empty()) return speakers;
  const auto bindings = core::transcript::speakers::Bindings::effective(open.speakers.bindings, open.history);
  for (std::size_t i = 0; i < inputs.tracks.size(); ++i) {
    speakers[i] = open.speakers.track_run(inputs.tracks[i].id, bindings);
  }
  return speakers;
}

std::vector<core::transcript::view::TrackTranscript> project_view(
    const Open& open, const Inputs& inputs,
    std::vector<std::optional<core::transcript::view::SpeakerDetection>> speakers) {
  const TranscriptStore& store = open.transcripts;
  std::vector<core::transcript::view::TrackTranscript> tracks;
  tracks.reserve(inputs.tracks.size());
  for (std::size_t i = 0; i < inputs.tracks.size(); ++i) {
    const TrackInfo& info = inputs.tracks[i];
    core::transcript::view::TrackTranscript track;
    track.track = info.id;
    track.binding = info.participant;
    if (i < speakers.size()) track.speaker_runs = std::move(speakers[i]);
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

  ProjectionMemo& memo = projected(open, *inputs);
  std::vector<core::Token>& tokens = memo.projection.tokens;

  // The current index holds the memo's tokens as the last refresh left them:
  // what this one patches is all that can differ.
  const bool in_step = memo.cuts_applied && memo.published == store.index.current()->revision();
  std::optional<std::vector<std::size_t>> touched;

  std::map<core::ViewRef, core::CutId> membership;
  if (!edits.cuts.empty() && !tokens.empty() && !provisional(store.rebuild_state)) {
    auto decided = decide_membership(store, *inputs, memo, edits.cuts, sinks.reads);
    if (!decided) return decided.error();
    membership = store.membership.decided->state.members();
    if (memo.cuts_applied) {
      apply_cuts(tokens, *decided, membership);
      if (in_step) touched = merged(std::move(*decided), memo.patched);
    } else {
      memo.projection = std::move(memo.projection).with_cuts(membership);
    }
  } else {
    store.membership.decided.reset();
    if (!edits.cuts.empty() && !tokens.empty())
      membership = provisional_membership(tokens, store.cut_sources, edits.cuts);
    memo.projection = std::move(memo.projection).with_cuts(membership);
  }
  memo.cuts_applied = true;
  memo.patched.clear();

  const std::vector<std::optional<float>> levels = pause_set::levels(store, *inputs);
  epoch::AlignmentInputs alignment =
      epoch::alignment_inputs(store.alignment.passes, store.alignment.generation, store, *inputs);
  epoch::publish(
      store, sinks.epoch,
      epoch::Publication{*inputs, levels, edits, memo.projection.tokens, memo.projection.orphans, std::move(membership),
                         replaced, std::move(alignment), touched ? &*touched : nullptr});
  memo.published = store.index.current()->revision();
  return Refreshed{};
}

}  // namespace dravenil::session::transcript::refresh
