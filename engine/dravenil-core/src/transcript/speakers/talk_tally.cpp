#include "dravenil-core/transcript/speakers/talk_tally.h"

#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/token.h"

#include <algorithm>

namespace dravenil::core::transcript::speakers {

namespace {

using Segments = std::span<const edl::Timeline::Segment>;

// The kept frames of [start, end), reading the segments from `from` on: the
// first that ends after `start`.
std::uint64_t kept_from(Segments segments, Segments::iterator from, Frames start, Frames end) {
  std::uint64_t kept = 0;
  for (auto it = from; it != segments.end() && it->source_start < end; ++it) {
    const Frames lo = std::max(start, it->source_start);
    const Frames hi = std::min(end, it->source_end);
    if (lo < hi) kept += (hi - lo).value;
  }
  return kept;
}

}  // namespace

std::uint64_t kept_frames(const edl::Timeline& timeline, Frames start, Frames end) {
  const Segments segments = timeline.segments();
  return kept_from(segments, std::ranges::upper_bound(segments, start, {}, &edl::Timeline::Segment::source_end), start,
                   end);
}

TalkTally::TalkTally(std::span<const ShareParticipant> participants)
    : participants_(participants.begin(), participants.end()), totals_(participants.size(), 0) {
  for (std::size_t i = 0; i < participants.size(); ++i)
    if (!participants[i].retired) position_.emplace(participants[i].id, i);
}

std::size_t TalkTally::slot(const Token& token) const {
  if (token.kind != TokenKind::word && token.kind != TokenKind::filler) return nowhere;
  if (token.inserted) return nowhere;
  const auto& speaker = token.speaker;
  if (speaker.participant) {
    if (auto found = position_.find(*speaker.participant); found != position_.end()) return found->second;
  }
  if (speaker.state == AttributionState::ambiguous || speaker.state == AttributionState::no_evidence)
    return unclear_slot;
  return nowhere;
}

void TalkTally::add(const Token& token, std::uint64_t kept) {
  const std::size_t at = slot(token);
  if (at != nowhere) total(at) += kept;
}

void TalkTally::remove(const Token& token, std::uint64_t kept) {
  const std::size_t at = slot(token);
  if (at != nowhere) total(at) -= kept;
}

void TalkTally::add_all(view::TokenRange tokens, const edl::Timeline& timeline) {
  const Segments segments = timeline.segments();
  const auto after = [&](Segments::iterator from, Frames start) {
    return std::ranges::upper_bound(from, segments.end(), start, {}, &edl::Timeline::Segment::source_end);
  };
  // The first segment ending after the last start seen only moves forward
  // while starts ascend; a start that goes back searches again from the top.
  auto first = segments.begin();
  Frames last_start{0};
  tokens.each([&](const Token& token) {
    const std::size_t at = slot(token);
    if (at == nowhere) return;
    first = after(token.start < last_start ? segments.begin() : first, token.start);
    last_start = token.start;
    total(at) += kept_from(segments, first, token.start, token.end);
  });
}

TalkShare TalkTally::share() const {
  std::uint64_t sum = unclear_;
  for (std::uint64_t t : totals_) sum += t;
  const auto part_of = [&](std::uint64_t part) {
    return sum == 0 ? 0.0F : static_cast<float>(static_cast<double>(part) / static_cast<double>(sum));
  };
  TalkShare result;
  result.shares.reserve(participants_.size());
  for (std::size_t i = 0; i < participants_.size(); ++i)
    result.shares.emplace_back(participants_[i].id, part_of(totals_[i]));
  result.unclear = part_of(unclear_);
  return result;
}

}  // namespace dravenil::core::transcript::speakers
