#pragma once

// Cut membership kept from one change of the cut set to the next over the
// same transcript view, cut sources, kept records and levels. A cut, nudge,
// remove or undo changes a few cuts; only the tokens those cuts can reach
// (by overlap, by a listing in their sources, or by a kept record of their
// runs) are decided again, so the cost follows the edit, not the project.
// The decisions are membership_with_kept's, token by token.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "dravenil-core/transcript_ref.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core {
struct Token;
}  // namespace dravenil::core

namespace dravenil::core::transcript::membership {

class MembershipState {
 public:
  // Over the view's `tokens` (view order); no cut is installed yet. Every
  // call below takes the same tokens.
  MembershipState(std::span<const Token> tokens, std::span<const CutSource> sources, std::span<const KeptSource> kept);
  ~MembershipState();
  MembershipState(MembershipState&&) noexcept;
  MembershipState& operator=(MembershipState&&) noexcept;

  // Whether `tokens` lie as the tokens the state was made over: the same
  // references, kinds, tracks and ranges in the same order, all that
  // membership reads of them. A corrected text keeps them; the state then
  // serves the new tokens as it served the old.
  bool same_layout(std::span<const Token> tokens) const;

  // Makes `cuts` the active cuts and answers the positions, ascending, of
  // the tokens whose membership that can change: every token on the first
  // install, after a large change, or in a view that lists a reference twice.
  std::vector<std::size_t> install(std::span<const Token> tokens, std::span<const ActiveCut> cuts);
  // The same, taking the list over instead of copying it.
  std::vector<std::size_t> install(std::span<const Token> tokens, std::vector<ActiveCut>&& cuts);

  // The frame spans whose levels deciding `positions` reads.
  std::vector<FrameSpan> reads(std::span<const Token> tokens, std::span<const std::size_t> positions) const;

  // The run of the token at each position, in order. A level the cache
  // lacks ends the call with the span to read; nothing is recorded.
  deletion::FrameLevels<std::vector<std::optional<CutId>>> decide(std::span<const Token> tokens,
                                                                  std::span<const std::size_t> positions,
                                                                  std::span<const TrackId> tracks,
                                                                  const deletion::FrameCache& cache) const;

  // Records what decide answered for `positions`; the state then holds the
  // membership of the installed cuts.
  void settle(std::span<const Token> tokens, std::span<const std::size_t> positions,
              std::span<const std::optional<CutId>> runs);

  // The run of every token that belongs to one, as last settled.
  const std::map<ViewRef, CutId>& members() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dravenil::core::transcript::membership
