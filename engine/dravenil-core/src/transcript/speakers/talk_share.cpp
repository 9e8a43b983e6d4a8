#include "dravenil-core/transcript/speakers/talk_share.h"

#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/token.h"

#include <algorithm>
#include <unordered_map>

namespace dravenil::core::transcript::speakers {

namespace {

// The frames of [start, end) that the programme keeps.
std::uint64_t kept_time(const edl::Timeline& timeline, Frames start, Frames end) {
  const auto segments = timeline.segments();
  auto it = std::ranges::upper_bound(segments, start, {}, &edl::Timeline::Segment::source_end);
  std::uint64_t kept = 0;
  for (; it != segments.end() && it->source_start < end; ++it) {
    const Frames from = std::max(start, it->source_start);
    const Frames to = std::min(end, it->source_end);
    if (from < to) kept += (to - from).value;
  }
  return kept;
}

}  // namespace

TalkShare talk_share(std::span<const Token> tokens, const edl::Timeline& timeline,
                     std::span<const ShareParticipant> participants) {
  std::unordered_map<ParticipantId, std::size_t> position;
  for (std::size_t i = 0; i < participants.size(); ++i)
    if (!participants[i].retired) position.emplace(participants[i].id, i);

  std::vector<std::uint64_t> totals(participants.size(), 0);
  std::uint64_t unclear = 0;
  for (const Token& token : tokens) {
    if (token.kind != TokenKind::word && token.kind != TokenKind::filler) continue;
    if (token.inserted) continue;
    const std::uint64_t kept = kept_time(timeline, token.start, token.end);
    const auto& speaker = token.speaker;
    if (speaker.participant) {
      if (auto found = position.find(*speaker.participant); found != position.end()) {
        totals[found->second] += kept;
        continue;
      }
    }
    if (speaker.state == AttributionState::ambiguous || speaker.state == AttributionState::no_evidence) unclear += kept;
  }

  std::uint64_t total = unclear;
  for (std::uint64_t t : totals) total += t;
  const auto share = [&](std::uint64_t part) {
    return total == 0 ? 0.0F : static_cast<float>(static_cast<double>(part) / static_cast<double>(total));
  };
  TalkShare result;
  result.shares.reserve(participants.size());
  for (std::size_t i = 0; i < participants.size(); ++i)
    result.shares.emplace_back(participants[i].id, share(totals[i]));
  result.unclear = share(unclear);
  return result;
}

}  // namespace dravenil::core::transcript::speakers
