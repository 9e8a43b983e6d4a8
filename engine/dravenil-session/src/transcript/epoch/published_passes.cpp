#include <algorithm>

#include "dravenil-core/transcript/alignment/alignment_profile.h"
#include "transcript/epoch.h"
#include "transcript/refresh_inputs.h"
#include "transcript/transcript_store.h"

namespace dravenil::session::transcript::epoch {

AlignmentInputs alignment_inputs(std::span<const core::StoredPass> passes, std::uint64_t generation,
                                 const TranscriptStore& store, const refresh::Inputs& inputs) {
  AlignmentInputs made;
  made.generation = generation;
  for (const core::StoredPass& pass : passes) {
    if (pass.outcome) continue;
    auto current = store.transcripts.find(pass.track_id);
    if (current == store.transcripts.end() || current->second.id != pass.transcript_id) continue;
    const bool same_media = std::ranges::any_of(inputs.tracks, [&](const refresh::TrackInfo& track) {
      return track.id == pass.track_id && track.content_hash == pass.content_hash;
    });
    if (!same_media) continue;
    made.passes.push_back(core::transcript::alignment::AlignmentPass{pass.profile, pass.words, pass.track_id,
                                                                     pass.transcript_id, pass.created_seq, pass.kind});
  }
  if (made.passes.empty()) return made;
  for (const refresh::TrackInfo& track : inputs.tracks) {
    auto current = store.transcripts.find(track.id);
    if (current == store.transcripts.end()) continue;
    made.engines.emplace(track.id, current->second.engine);
    made.profiles.emplace(track.id, core::transcript::alignment::profile::row(
                                        core::transcript::alignment::profile::subtag(current->second.locale.text())));
  }
  return made;
}

}  // namespace dravenil::session::transcript::epoch
