#include "dravenil-core/transcript/view/token_index.h"

#include <algorithm>

namespace dravenil::core::transcript::view {

TokenIndex TokenIndex::make(Revision revision, std::vector<Token> tokens) {
  TokenIndex index;
  index.revision_ = revision;
  auto positions = std::make_shared<std::unordered_map<ViewRef, std::size_t>>();
  positions->reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    positions->insert_or_assign(tokens[i].ref, i);  // a repeat keeps the later
    index.longest_ = std::max(index.longest_, tokens[i].end.saturating_sub(tokens[i].start));
  }
  index.positions_ = std::move(positions);
  index.tokens_ = TokenList(std::move(tokens));
  return index;
}

TokenIndex TokenIndex::with_alignment_index(std::shared_ptr<const alignment::AlignmentIndex> alignment) && {
  alignment_ = std::move(alignment);
  return std::move(*this);
}

TokenIndex TokenIndex::with_alignment_index(std::shared_ptr<const alignment::AlignmentIndex> alignment) const& {
  TokenIndex copy = *this;
  return std::move(copy).with_alignment_index(std::move(alignment));
}

std::optional<std::size_t> TokenIndex::position(const ViewRef& ref) const {
  if (!positions_) return std::nullopt;
  const auto found = positions_->find(ref);
  if (found == positions_->end()) return std::nullopt;
  return found->second;
}

const Token* TokenIndex::get(const ViewRef& ref) const {
  const auto found = position(ref);
  if (!found || *found >= tokens_.size()) return nullptr;
  return &tokens_[*found];
}

Result<TranscriptPage> TokenIndex::view(Frames from, Frames to, bool include_cut) const {
  if (!(from < to)) return std::unexpected(EngineError(EngineError::InvalidRange{}));

  // No token lasts longer than `longest`, so none starting before this
  // bound can reach `from`.
  const Frames lower = from.saturating_sub(longest_);
  const auto starts_before = [](Frames bound) { return [bound](const Token& token) { return token.start < bound; }; };
  const auto first = std::ranges::partition_point(tokens_, starts_before(lower));
  const auto last = std::max(first, std::ranges::partition_point(tokens_, starts_before(to)));

  TranscriptPage page{revision_, {}};
  for (auto it = first; it != last; ++it) {
    if (it->end > from && (include_cut || !it->cut)) page.tokens.push_back(*it);
  }
  return page;
}

}  // namespace dravenil::core::transcript::view
