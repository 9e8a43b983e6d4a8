#pragma once

// One revision of the transcript view, read-only once built: its tokens in
// view order, where each reference sits, and the windows readers page
// through.

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_list.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::alignment {
class AlignmentIndex;
}  // namespace dravenil::core::transcript::alignment

namespace dravenil::core::transcript::view {

class TranscriptIndex;

// The tokens of one window and the revision they were read from.
struct TranscriptPage {
  Revision revision;
  std::vector<Token> tokens;

  friend bool operator==(const TranscriptPage&, const TranscriptPage&) = default;
};

class TokenIndex {
 public:
  // The empty view a session has before its first transcript: revision 0.
  TokenIndex() = default;

  // `tokens` in view order (ascending start: paging searches on it).
  static TokenIndex make(Revision revision, std::vector<Token> tokens);

  // The same index carrying the revision's alignment, once it is known;
  // the alignment it carried before is released.
  TokenIndex with_alignment_index(std::shared_ptr<const alignment::AlignmentIndex> alignment) &&;
  TokenIndex with_alignment_index(std::shared_ptr<const alignment::AlignmentIndex> alignment) const&;
  // The revision's alignment; empty until it is known.
  const std::shared_ptr<const alignment::AlignmentIndex>& alignment() const { return alignment_; }

  const TokenList& tokens() const { return tokens_; }
  Revision revision() const { return revision_; }
  // The greatest end − start of any token (0 for none); widens window
  // searches by as far as one token can reach back.
  Frames longest() const { return longest_; }

  // The token's place in the list, or nothing when this revision does not
  // hold the reference.
  std::optional<std::size_t> position(const ViewRef& ref) const;
  const Token* get(const ViewRef& ref) const;
  // Whether no reference appears twice; only then does a token's place in
  // the list say which token its reference names.
  bool unique_refs() const { return !positions_ || positions_->size() == tokens_.size(); }

  // The tokens overlapping [from, to) (start before `to`, end after
  // `from`), in view order; cut tokens only when asked for. Fails with
  // InvalidRange when `from` is not before `to`.
  Result<TranscriptPage> view(Frames from, Frames to, bool include_cut) const;

 private:
  // The next revision patches the index in place of rebuilding it.
  friend class TranscriptIndex;

  // Shared between revisions whose references sit in the same places, so a
  // revision that changes tokens but not their references hashes nothing.
  // Empty in the empty index.
  std::shared_ptr<const std::unordered_map<ViewRef, std::size_t>> positions_;
  TokenList tokens_;
  std::shared_ptr<const alignment::AlignmentIndex> alignment_;
  Revision revision_;
  Frames longest_;
};

}  // namespace dravenil::core::transcript::view
