#pragma once

// The sums the snapshot's transcript fields take over every published token
// (kept speech per participant, uncut words per participant, fillers per
// track), kept between snapshots and brought up to date with what changed
// since the last one: the tokens the transcript view's deltas name, and the
// tokens under the stretch of the programme whose kept ranges moved. A cut
// command touches a few tokens and a few kept ranges, so it costs that much
// rather than a pass over the whole transcript.
//
// The sums are integers, so their order does not matter: brought up to date
// they equal, bit for bit, the sums of a pass over every token. Whenever the
// deltas cannot say what changed (another view, a wholesale change, a reader
// too far behind) or the participants changed, every token is summed again.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/speakers/talk_tally.h"

namespace dravenil::core {
struct Token;
}
namespace dravenil::core::transcript::view {
class TokenIndex;
struct Delta;
}  // namespace dravenil::core::transcript::view

namespace dravenil::session::transcript {
struct TranscriptStore;
}

namespace dravenil::session::transcript::snapshot {

class TokenTallies {
 public:
  // Brings the sums up to the published tokens of `store`, the participants
  // in row order and the programme's `timeline`.
  void update(const TranscriptStore& store, std::span<const core::transcript::speakers::ShareParticipant> participants,
              std::shared_ptr<const core::edl::Timeline> timeline);

  core::transcript::speakers::TalkShare share() const { return talk_.share(); }
  // Words and fillers the edited programme keeps, per participant.
  std::uint32_t words(const core::ParticipantId& participant) const;
  // Fillers per track, cut ones included.
  std::unordered_map<core::TrackId, std::uint32_t> fillers() const;
  // How many times every token was summed again, for the tests that make
  // sure the sums are mostly brought up to date instead.
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  void rebuild(const core::transcript::view::TokenIndex& tokens,
               std::span<const core::transcript::speakers::ShareParticipant> participants);
  // False when the deltas cannot bring the sums from the last view to this one.
  bool follow_deltas(const TranscriptStore& store);
  void follow_timeline(const core::transcript::view::TokenIndex& tokens, const core::edl::Timeline& next);
  void count(const core::Token& token, const core::edl::Timeline& timeline, bool add);
  void remember(const TranscriptStore& store);

  bool built_ = false;
  std::uint64_t rebuilds_ = 0;
  // The view summed last, its revision and the delta that led to it (empty
  // when the view's deltas do not hold one).
  std::weak_ptr<const core::transcript::view::TokenIndex> tokens_;
  core::Revision revision_;
  std::weak_ptr<const core::transcript::view::Delta> delta_;
  // Never null.
  std::shared_ptr<const core::edl::Timeline> timeline_ = std::make_shared<const core::edl::Timeline>();
  core::transcript::speakers::TalkTally talk_;
  std::unordered_map<core::ParticipantId, std::uint64_t> words_;
  std::unordered_map<core::TrackId, std::uint64_t> fillers_;
};

}  // namespace dravenil::session::transcript::snapshot
