#include "transcript/clean_up/candidates.h"

#include "dravenil-core/transcript/pauses/transcript_settings.h"
#include "transcript/deletion/plan_input.h"
#include "transcript/deletion/run_plan.h"
#include "transcript/deletion/table.h"

#include <algorithm>
#include <unordered_set>

namespace dravenil::core::transcript::clean_up {
namespace {

constexpr std::size_t context_words = 3;

bool is_context_word(const deletion::PlanInput& input, const Token& token) {
  return is_spoken(token.kind) && !input.cut_of_ref.contains(token.ref);
}

Frames duration_of(const Token& token) { return token.end.saturating_sub(token.start); }

// The first reference of the plan that names a word or filler.
const ViewRef* first_spoken_ref(const deletion::RunPlan& plan) {
  const auto found = std::ranges::find_if(plan.refs, [](const ViewRef& ref) { return ref.as_token() != nullptr; });
  return found == plan.refs.end() ? nullptr : &*found;
}

}  // namespace

std::vector<ViewRef> candidate_refs(const deletion::PlanInput& input, bool with_sounds) {
  const pauses::TranscriptSettings settings{input.natural_gap, input.long_pause};
  std::vector<ViewRef> refs;
  for (const Token& token : input.tokens) {
    switch (token.kind) {
      case TokenKind::filler:
        refs.push_back(token.ref);
        break;
      case TokenKind::sound:
        if (with_sounds) refs.push_back(token.ref);
        break;
      case TokenKind::pause:
        if (pauses::long_enough(duration_of(token), settings, input.rate)) refs.push_back(token.ref);
        break;
      case TokenKind::word:
        break;
    }
  }
  return refs;
}

CandidateRow plain_row(const deletion::PlanInput& input, std::size_t position) {
  const std::span<const Token> tokens = input.tokens;
  CandidateRow row;
  row.token = tokens[position];
  for (std::size_t p = position; p > 0 && row.context_before.size() < context_words;) {
    --p;
    if (is_context_word(input, tokens[p])) row.context_before.push_back(tokens[p].display_text);
  }
  std::ranges::reverse(row.context_before);
  for (std::size_t p = position + 1; p < tokens.size() && row.context_after.size() < context_words; ++p) {
    if (is_context_word(input, tokens[p])) row.context_after.push_back(tokens[p].display_text);
  }
  row.saved = duration_of(row.token);
  return row;
}

CandidateRow row_of(const deletion::Table& table, std::size_t position, std::span<const deletion::RunPlan> plans) {
  CandidateRow row = plain_row(*table.input, position);
  const ViewRef& own = row.token.ref;
  bool first = true;
  for (const deletion::RunPlan& plan : plans) {
    if (std::ranges::find(plan.refs, own) == plan.refs.end()) continue;
    if (first) row.branch = plan.branch;
    first = false;
    if (!row.review) row.review = plan.review;
    for (const TokenRef& removed : plan.also_removes)
      if (std::ranges::find(row.also_removes, removed) == row.also_removes.end()) row.also_removes.push_back(removed);
    if (const ViewRef* lead = first_spoken_ref(plan); lead && *lead == own) {
      for (const ViewRef& travelling : plan.extra_refs)
        if (const auto at = table.position(travelling))
          row.saved = row.saved.saturating_add(duration_of(table.token(*at)));
    }
  }
  return row;
}

std::vector<ViewRef> unreviewed(std::span<const deletion::RunPlan> plans, std::span<const ViewRef> reviewed) {
  const std::unordered_set<ViewRef> seen(reviewed.begin(), reviewed.end());
  std::vector<ViewRef> out;
  for (const deletion::RunPlan& plan : plans) {
    if (!plan.review) continue;
    for (const ViewRef& ref : plan.refs)
      if (!seen.contains(ref)) out.push_back(ref);
  }
  return out;
}

}  // namespace dravenil::core::transcript::clean_up
