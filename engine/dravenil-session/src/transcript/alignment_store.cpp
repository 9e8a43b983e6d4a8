#include "transcript/alignment_store.h"

#include <algorithm>

#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "session/open.h"

namespace dravenil::session::transcript::alignment::state {

namespace {

bool of_source(const core::StoredPass& pass, const Source& source) {
  return pass.content_hash == source.content_hash && pass.track_id == source.track &&
         pass.transcript_id == source.transcript;
}

}  // namespace

void AlignmentStore::prune(const core::TranscriptId& transcript, std::optional<std::uint64_t> keep) {
  std::erase_if(passes, [&](const core::StoredPass& pass) {
    return pass.transcript_id == transcript && (!keep || pass.created_seq != *keep);
  });
  std::erase_if(failed_here, [&](const Source& source) { return source.transcript == transcript; });
  ++generation;
}

std::optional<Source> source(const Open& open, const core::TrackId& track) {
  const Track* found = open.tracks.find(track);
  if (!found) return std::nullopt;
  auto stored = open.transcripts.transcripts.find(track);
  if (stored == open.transcripts.transcripts.end()) return std::nullopt;
  return Source{found->row.content_hash, track, stored->second.id};
}

core::TranscriptAlignment transcript_alignment(const Open& open, const AlignmentStore& store,
                                               const core::TrackId& track) {
  const Track* found = open.tracks.find(track);
  if (!found || !found->is_ready()) return {core::TranscriptAlignment::None{}};
  return transcript_alignment(store, source(open, track));
}

core::TranscriptAlignment transcript_alignment(const AlignmentStore& store, const std::optional<Source>& current) {
  using Alignment = core::TranscriptAlignment;
  if (!current) return {Alignment::None{}};
  if (store.passes.empty()) return {Alignment::Due{}};
  const core::StoredPass* latest_failure = nullptr;
  for (const core::StoredPass& pass : store.passes) {
    // A pass made with a profile this engine does not trust says nothing.
    if (!of_source(pass, *current) || !core::transcript::alignment::profile::is_trusted(pass.profile)) continue;
    if (!pass.outcome) {
      if (pass.kind == core::transcript::alignment::PassKind::whole) return {Alignment::Ready{}};
      continue;
    }
    if (!latest_failure || pass.created_seq > latest_failure->created_seq) latest_failure = &pass;
  }
  if (!latest_failure) return {Alignment::Due{}};
  const core::AlignmentFailure failure = *latest_failure->outcome;
  // The model's output was unusable, or the engine failed twice for the same
  // source: that stays failed until the source changes. Anything else may
  // pass with the session that met it.
  if (failure == core::AlignmentFailure::model_output_invalid ||
      (failure == core::AlignmentFailure::engine_error && latest_failure->retried)) {
    return {Alignment::Failed{failure}};
  }
  if (store.failed_here.contains(*current)) return {Alignment::Failed{failure}};
  return {Alignment::Due{}};
}

}  // namespace dravenil::session::transcript::alignment::state
