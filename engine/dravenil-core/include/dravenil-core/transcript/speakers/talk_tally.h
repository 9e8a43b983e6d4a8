#pragma once

// The sums behind the talk share, kept token by token: the kept frames of
// every counted word and filler, per participant and as unclear. Integer sums
// do not depend on the order tokens come and go in, so a tally brought up to
// date one token at a time holds exactly what a tally of all tokens holds.

#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/talk_share.h"
#include "dravenil-core/transcript/view/token_list.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace dravenil::core::transcript::speakers {

// The frames of [start, end) that `timeline` keeps.
std::uint64_t kept_frames(const edl::Timeline& timeline, Frames start, Frames end);

class TalkTally {
 public:
  TalkTally() = default;
  explicit TalkTally(std::span<const ShareParticipant> participants);

  // Every token of `tokens` at its time kept by `timeline`. Tokens in
  // ascending start are read in one sweep of the segments.
  void add_all(view::TokenRange tokens, const edl::Timeline& timeline);
  // One token's kept frames added to, or taken from, where it counts; tokens
  // that do not count change nothing.
  void add(const Token& token, std::uint64_t kept);
  void remove(const Token& token, std::uint64_t kept);
  // Whether the token counts anywhere, whatever the timeline keeps of it.
  bool counts(const Token& token) const { return slot(token) != nowhere; }

  const std::vector<ShareParticipant>& participants() const { return participants_; }
  TalkShare share() const;

 private:
  static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);
  static constexpr std::size_t unclear_slot = static_cast<std::size_t>(-2);
  std::size_t slot(const Token& token) const;
  std::uint64_t& total(std::size_t at) { return at == unclear_slot ? unclear_ : totals_[at]; }

  std::vector<ShareParticipant> participants_;
  std::unordered_map<ParticipantId, std::size_t> position_;
  std::vector<std::uint64_t> totals_;
  std::uint64_t unclear_ = 0;
};

}  // namespace dravenil::core::transcript::speakers
