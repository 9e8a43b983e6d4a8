#include <algorithm>
#include <unordered_set>
#include <utility>

#include "dravenil-core/transcript/lanes/lane_spans.h"
#include "transcript/epoch.h"
#include "transcript/refresh_inputs.h"
#include "transcript/transcript_store.h"

namespace dravenil::session::transcript::epoch {
namespace {

// Step 1: the next revision of the view, recorded in the reference ring.
void advance_index(TranscriptStore& store, std::span<const core::Token> tokens, bool replaced,
                   const std::vector<std::size_t>* touched) {
  auto next = store.index.next_from(tokens, replaced, touched);
  if (!next) return;
  if (replaced) {
    store.refs.record_replacement(next->current()->revision());
  } else {
    store.refs.record(*store.published, next->changes(store.published->revision()));
  }
  store.index = std::move(*next);
}

// Step 2: the view's tokens with the applicable passes' alignment.
std::shared_ptr<const core::transcript::view::TokenIndex> aligned_tokens(const TranscriptStore& store, Caches& caches,
                                                                         AlignmentInputs alignment) {
  const std::shared_ptr<const core::transcript::view::TokenIndex>& own = store.index.current();
  if (alignment.passes.empty()) return own;
  AlignmentKey key;
  for (const core::transcript::alignment::AlignmentPass& pass : alignment.passes)
    key.passes.push_back(pass.created_seq);
  key.basis = core::transcript::alignment::validity::basis_signature(own->tokens());
  key.generation = alignment.generation;
  if (!caches.alignment_key || *caches.alignment_key != key || !caches.alignment) {
    // Made again only when the passes or the words they placed change.
    const std::vector<core::Token> tokens = own->tokens().to_vector();
    caches.alignment = std::make_shared<const core::transcript::alignment::AlignmentIndex>(
        core::transcript::alignment::AlignmentIndex::make(tokens, std::move(alignment.passes),
                                                          std::move(alignment.profiles), alignment.engines));
    caches.alignment_key = std::move(key);
  }
  return std::make_shared<const core::transcript::view::TokenIndex>(own->with_alignment_index(caches.alignment));
}

EpochKey epoch_key(const TranscriptStore& store, const refresh::Inputs& inputs, const core::EditProjection& edits,
                   std::uint64_t generation) {
  EpochKey key;
  // Sized up front: with tens of thousands of cuts, growing the list step by
  // step copies it over and over, each time into fresh pages.
  key.cuts.reserve(edits.cuts.size());
  key.tracks.reserve(inputs.tracks.size());
  for (const core::CutSnapshot& cut : edits.cuts) key.cuts.push_back({cut.cut_id, cut.start, cut.end, cut.fade});
  for (const refresh::TrackInfo& track : inputs.tracks) key.tracks.push_back({track.id, track.state});
  key.revision = store.index.current()->revision();
  key.natural_gap = inputs.natural_gap;
  key.long_pause = inputs.long_pause;
  key.collapse_pauses = inputs.collapse_pauses;
  key.discourse_fillers = inputs.discourse_fillers;
  key.session_len = inputs.session_len;
  key.alignment_generation = generation;
  return key;
}

// Step 5: the level cache, shared with the previous view while its audio and
// readers are the same.
void refresh_frames(Caches& caches, const refresh::Inputs& inputs, std::span<const std::optional<float>> levels) {
  FramesKey key{project::AudioKey::of(inputs, levels), {}};
  for (const auto& cache : inputs.caches) key.readers.push_back(cache.get());
  if (caches.frames && caches.frames_key && *caches.frames_key == key) return;
  caches.frames = std::make_shared<EpochFrames>(core::transcript::deletion::FrameCache(
      inputs.grid, std::vector<std::optional<float>>(levels.begin(), levels.end())));
  caches.frames_key = std::move(key);
}

// Step 6: the lanes, recomputed only for the tracks a changed token can move.
void refresh_lanes(TranscriptStore& store, const core::transcript::view::TokenIndex& previous,
                   const refresh::Inputs& inputs) {
  const core::transcript::view::TranscriptIndex& index = store.index;
  core::transcript::lanes::LaneInputs lane_inputs;
  lane_inputs.length = inputs.session_len;
  lane_inputs.rate = inputs.rate.value;
  for (const refresh::TrackInfo& track : inputs.tracks) lane_inputs.tracks.push_back({track.participant, track.id});
  const core::transcript::view::TokenList& tokens = index.current()->tokens();

  // One revision behind, the index answers with what building it found.
  const core::transcript::view::Changes changes = index.changes(previous.revision());
  std::optional<core::transcript::lanes::Partition> next;
  if (changes.full) {
    next = core::transcript::lanes::Partition::of(tokens, lane_inputs);
  } else {
    std::unordered_set<core::TrackId> moved;
    auto note = [&](const core::Token* before, const core::Token* after) {
      if (!core::transcript::lanes::moves_lanes(before, after)) return;
      if (before && before->track) moved.insert(*before->track);
      if (after && after->track) moved.insert(*after->track);
    };
    for (const core::Token& token : changes.changed) note(previous.get(token.ref), &token);
    for (const core::ViewRef& ref : changes.removed) note(previous.get(ref), nullptr);
    next = core::transcript::lanes::Partition::refreshed(*store.lanes, tokens, lane_inputs, moved);
  }
  if (next && *next != *store.lanes)
    store.lanes = std::make_shared<const core::transcript::lanes::Partition>(std::move(*next));
}

}  // namespace

void publish(TranscriptStore& store, EpochSlot& slot, Publication publication) {
  Caches& caches = store.epoch_caches;
  const refresh::Inputs& inputs = publication.inputs;
  const std::uint64_t generation = publication.alignment.generation;

  advance_index(store, publication.tokens, publication.replaced, publication.touched);
  std::shared_ptr<const core::transcript::view::TokenIndex> tokens =
      aligned_tokens(store, caches, std::move(publication.alignment));

  EpochKey key = epoch_key(store, inputs, publication.edits, generation);
  if (!caches.epoch_key || *caches.epoch_key != key) {
    caches.epoch += 1;
    caches.epoch_key = std::move(key);
  }

  refresh_frames(caches, inputs, publication.levels);
  refresh_lanes(store, *store.published, inputs);

  store.published = tokens;
  store.orphans = std::move(publication.orphans);

  auto view = std::make_shared<EpochView>();
  view->cut_ranges.reserve(publication.edits.cuts.size());
  for (const core::CutSnapshot& cut : publication.edits.cuts)
    view->cut_ranges.push_back({cut.start, cut.end, cut.fade});
  view->refs = store.refs;
  view->tracks = inputs.track_ids;
  view->caches = inputs.caches;
  view->timeline = publication.edits.timeline;
  view->rate = inputs.rate;
  view->natural_gap = inputs.natural_gap;
  view->long_pause = inputs.long_pause;
  view->collapse_pauses = inputs.collapse_pauses;
  view->discourse_fillers = inputs.discourse_fillers;
  view->tokens = std::move(tokens);
  view->index = std::make_shared<const core::transcript::view::TranscriptIndex>(store.index);
  view->lanes = store.lanes;
  view->membership = std::move(publication.membership);
  view->frames = caches.frames;
  view->epoch = caches.epoch;
  view->session_len = inputs.session_len;
  slot.replace(std::move(view));
}

}  // namespace dravenil::session::transcript::epoch
