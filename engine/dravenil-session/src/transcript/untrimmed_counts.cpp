#include "transcript/untrimmed_counts.h"

#include <algorithm>

#include "dravenil-core/stored_transcript.h"

namespace dravenil::session::transcript::snapshot {

std::size_t UntrimmedCounts::of(const core::TrackId& track, const core::StoredTranscript& stored) {
  const auto found = counted_.find(track);
  if (found != counted_.end() && found->second.transcript == stored.id && found->second.words == stored.words.data() &&
      found->second.size == stored.words.size())
    return found->second.count;
  const auto count = static_cast<std::size_t>(std::ranges::count_if(stored.words, &core::Word::untrimmed));
  counted_.insert_or_assign(track, Counted{stored.id, stored.words.data(), stored.words.size(), count});
  return count;
}

}  // namespace dravenil::session::transcript::snapshot
