#pragma once

// The revisioned transcript view: the current TokenIndex and what each of the
// latest revisions changed, so that a reader holding an older revision can be
// brought up to date with the changes alone.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "dravenil-core/transcript/view/changes.h"
#include "dravenil-core/transcript/view/token_index.h"

namespace dravenil::core::transcript::view {

// What one revision changed: for every reference it touched, the token as it
// was before (empty when the reference is new). A wholesale change carries no
// entries and is marked full.
struct Delta {
  std::unordered_map<ViewRef, std::optional<Token>> before;
  Revision revision;  // the revision the delta leads to
  bool full = false;
};

class TranscriptIndex {
 public:
  // How many deltas are kept; a reader further behind reloads the view.
  static constexpr std::size_t kept_deltas = 64;

  // The empty view at revision 0, with no deltas.
  TranscriptIndex();

  const std::shared_ptr<const TokenIndex>& current() const { return current_; }
  const std::deque<std::shared_ptr<const Delta>>& deltas() const { return deltas_; }

  // The next revision holding `tokens` (in view order), or nothing when they
  // equal the current tokens one for one. `wholesale` marks a replacement
  // of the whole transcript, which readers must reload.
  //
  // When the tokens hold the current references in the same places (an edit
  // that changes tokens, such as which cut removes them, without adding,
  // dropping or moving any), the revision shares the current reference
  // positions and costs one comparison pass plus the changed tokens.
  std::optional<TranscriptIndex> next(std::vector<Token> tokens, bool wholesale) const;
  // The same, reading `tokens` in place. A caller that knows where the
  // tokens can differ from the current ones passes those places (ascending)
  // as `touched`; the others are taken as equal unread. A revision that
  // keeps every reference in its place copies only the chunks of the
  // tokens that changed.
  std::optional<TranscriptIndex> next_from(std::span<const Token> tokens, bool wholesale,
                                           const std::vector<std::size_t>* touched = nullptr) const;

  // What changed since the revision `since` that a reader holds: the new or
  // changed tokens in view order and the removed references in ViewRef
  // order; `full` when the deltas kept cannot answer (the reader is ahead,
  // too far behind, or a wholesale change lies between).
  Changes changes(Revision since) const;

 private:
  std::shared_ptr<const TokenIndex> current_;
  std::deque<std::shared_ptr<const Delta>> deltas_;  // oldest first
  // What the latest revision changed since the one before, found while
  // building it: publication asks for exactly that, more than once.
  // Empty before the first revision.
  std::shared_ptr<const Changes> latest_;
};

}  // namespace dravenil::core::transcript::view
