#include "dravenil-core/transcript/view/transcript_index.h"

#include <algorithm>

namespace dravenil::core::transcript::view {
namespace {

// Where `tokens` differ from `old`, in view order, when they hold the same
// references in the same places; nothing when they do not (or when `old`
// holds a reference twice, so that a place no longer names its token).
// `longest` gets the greatest length among `tokens`, read in the same pass.
std::optional<std::vector<std::size_t>> changed_places(const TokenIndex& old, std::span<const Token> tokens,
                                                       Frames& longest) {
  const TokenList& before = old.tokens();
  if (before.size() != tokens.size() || !old.unique_refs()) return std::nullopt;
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    longest = std::max(longest, token.end.saturating_sub(token.start));
    if (token == before[i]) continue;
    if (token.ref != before[i].ref) return std::nullopt;
    places.push_back(i);
  }
  return places;
}

// The same, reading only the `touched` places. While none of them changes
// its length, the longest length is the current one.
std::optional<std::vector<std::size_t>> touched_places(const TokenIndex& old, std::span<const Token> tokens,
                                                       const std::vector<std::size_t>& touched, Frames& longest) {
  const TokenList& before = old.tokens();
  if (before.size() != tokens.size() || !old.unique_refs()) return std::nullopt;
  std::vector<std::size_t> places;
  for (const std::size_t i : touched) {
    if (i >= tokens.size()) return changed_places(old, tokens, longest);
    const Token& token = tokens[i];
    if (token == before[i]) continue;
    if (token.ref != before[i].ref) return std::nullopt;
    if (token.end.saturating_sub(token.start) != before[i].end.saturating_sub(before[i].start))
      return changed_places(old, tokens, longest);
    places.push_back(i);
  }
  longest = old.longest();
  return places;
}

}  // namespace

TranscriptIndex::TranscriptIndex() : current_(std::make_shared<const TokenIndex>()) {}

std::optional<TranscriptIndex> TranscriptIndex::next(std::vector<Token> tokens, bool wholesale) const {
  return next_from(tokens, wholesale);
}

std::optional<TranscriptIndex> TranscriptIndex::next_from(std::span<const Token> tokens, bool wholesale,
                                                          const std::vector<std::size_t>* touched) const {
  const TokenIndex& old = *current_;
  auto delta = std::make_shared<Delta>();
  delta->revision = Revision{old.revision().value + 1};
  delta->full = wholesale;

  TranscriptIndex next;
  Frames longest;
  if (auto places = touched ? touched_places(old, tokens, *touched, longest) : changed_places(old, tokens, longest)) {
    if (places->empty()) return std::nullopt;
    auto latest = std::make_shared<Changes>(Changes{{}, {}, delta->revision, wholesale});
    if (!wholesale) {
      for (const std::size_t i : *places) {
        delta->before.emplace(tokens[i].ref, old.tokens()[i]);
        latest->changed.push_back(tokens[i]);
      }
    }
    TokenIndex index;
    index.revision_ = delta->revision;
    index.positions_ = old.positions_;
    index.longest_ = longest;
    index.tokens_ = old.tokens_.with_places(*places, tokens);
    next.current_ = std::make_shared<const TokenIndex>(std::move(index));
    next.latest_ = std::move(latest);
  } else {
    if (old.tokens() == tokens) return std::nullopt;
    auto index = std::make_shared<const TokenIndex>(
        TokenIndex::make(delta->revision, std::vector<Token>(tokens.begin(), tokens.end())));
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
    next.current_ = std::move(index);
  }

  const std::size_t keep = std::min(deltas_.size(), kept_deltas - 1);
  next.deltas_.assign(deltas_.end() - static_cast<std::ptrdiff_t>(keep), deltas_.end());
  next.deltas_.push_back(std::move(delta));
  if (!next.latest_) next.latest_ = std::make_shared<const Changes>(next.changes(old.revision()));
  return next;
}

Changes TranscriptIndex::changes(Revision since) const {
  const TokenIndex& now = *current_;
  if (latest_ && since.value + 1 == now.revision().value) return *latest_;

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
