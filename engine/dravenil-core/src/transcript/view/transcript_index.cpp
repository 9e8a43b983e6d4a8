#include "dravenil-core/transcript/view/transcript_index.h"

#include <algorithm>

namespace dravenil::core::transcript::view {

TranscriptIndex::TranscriptIndex() : current_(std::make_shared<const TokenIndex>()) {}

std::optional<TranscriptIndex> TranscriptIndex::next(std::vector<Token> tokens, bool wholesale) const {
  const TokenIndex& old = *current_;
  if (tokens == old.tokens()) return std::nullopt;

  auto delta = std::make_shared<Delta>();
  delta->revision = Revision{old.revision().value + 1};
  delta->full = wholesale;
  auto index = std::make_shared<const TokenIndex>(TokenIndex::make(delta->revision, std::move(tokens)));

  if (!wholesale) {
    for (const Token& token : index->tokens()) {
      const Token* was = old.get(token.ref);
      if (was == nullptr)
        delta->before.insert_or_assign(token.ref, std::nullopt);
      else if (!(*was == token))
        delta->before.insert_or_assign(token.ref, *was);
    }
    for (const Token& token : old.tokens()) {
      if (!index->position(token.ref)) delta->before.insert_or_assign(token.ref, token);
    }
  }

  TranscriptIndex next;
  next.current_ = std::move(index);
  const std::size_t keep = std::min(deltas_.size(), kept_deltas - 1);
  next.deltas_.assign(deltas_.end() - static_cast<std::ptrdiff_t>(keep), deltas_.end());
  next.deltas_.push_back(std::move(delta));
  return next;
}

Changes TranscriptIndex::changes(Revision since) const {
  const TokenIndex& now = *current_;
  Changes answer{{}, {}, now.revision(), false};
  const auto reload = [&answer] {
    answer.full = true;
    return answer;
  };
  if (now.revision() < since) return reload();

  std::vector<const Delta*> taken;
  for (const auto& delta : deltas_) {
    if (delta->revision > since) taken.push_back(delta.get());
  }
  if (taken.size() != now.revision().value - since.value) return reload();
  if (std::ranges::any_of(taken, &Delta::full)) return reload();

  // The oldest delta's entry holds the token as the reader last saw it.
  std::unordered_map<ViewRef, const std::optional<Token>*> merged;
  for (const Delta* delta : taken) {
    for (const auto& [ref, before] : delta->before) merged.try_emplace(ref, &before);
  }

  for (const auto& [ref, before] : merged) {
    const Token* current = now.get(ref);
    if (current == nullptr) {
      if (before->has_value()) answer.removed.push_back(ref);
    } else if (!before->has_value() || !(**before == *current)) {
      answer.changed.push_back(*current);
    }
  }

  // The map's iteration order is arbitrary: the sorts alone fix the lists.
  std::ranges::stable_sort(answer.changed, {}, [&now](const Token& token) {
    return now.position(token.ref);  // a token without one sorts first
  });
  std::ranges::sort(answer.removed);
  return answer;
}

}  // namespace dravenil::core::transcript::view
