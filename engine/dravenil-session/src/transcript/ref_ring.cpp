#include "transcript/ref_ring.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/try.h"

namespace dravenil::session::transcript::refs {

namespace {

// The fields of a token that a command relies on when it names the token.
bool same_token(const core::Token& a, const core::Token& b) {
  return a.kind == b.kind && a.start == b.start && a.end == b.end && a.cut == b.cut && a.text == b.text &&
         a.display_text == b.display_text;
}

}  // namespace

void RefRing::record(const core::transcript::view::TokenIndex& previous,
                     const core::transcript::view::Changes& changes) {
  std::unordered_set<core::ViewRef> changed;
  for (const auto& token : changes.changed) {
    const core::Token* before = previous.get(token.ref);
    if (before && same_token(*before, token)) continue;
    changed.insert(token.ref);
  }
  changed.insert(changes.removed.begin(), changes.removed.end());
  push(Step{changes.revision, std::move(changed)});
}

void RefRing::record_replacement(core::Revision revision) { push(Step{revision, std::nullopt}); }

void RefRing::push(Step step) {
  const Steps& old = *steps_;
  const std::size_t keep = std::min(old.size(), capacity - 1);
  auto steps = std::make_shared<Steps>();
  steps->reserve(keep + 1);
  steps->assign(old.end() - static_cast<std::ptrdiff_t>(keep), old.end());
  steps->push_back(std::make_shared<const Step>(std::move(step)));
  steps_ = std::move(steps);
}

bool operator==(const RefRing& a, const RefRing& b) {
  return std::ranges::equal(*a.steps_, *b.steps_, [](const auto& x, const auto& y) { return *x == *y; });
}

core::Result<bool> RefRing::resolve(const core::transcript::view::TokenIndex& current, core::Revision read,
                                    const core::ViewRef& ref) const {
  const core::Revision now = current.revision();
  if (read > now) return std::unexpected(core::EngineError::InvalidRange{});
  if (read < now) {
    std::vector<const Step*> after;
    for (const auto& step : *steps_) {
      if (step->revision > read) after.push_back(step.get());
    }
    // Fewer steps than revisions since `read`: the ring has forgotten some of
    // them, so nothing can vouch for the reference.
    if (after.size() != now.value - read.value) return true;
    for (const Step* step : after) {
      if (!step->changed || step->changed->contains(ref)) return true;
    }
  }
  if (!current.get(ref)) return std::unexpected(core::EngineError::UnknownToken{});
  return false;
}

core::Result<core::Token> resolve_ref(const RefRing& ring, const core::transcript::view::TokenIndex& current,
                                      core::Revision read, const core::ViewRef& ref) {
  if (DRAVENIL_TRY(ring.resolve(current, read, ref))) return std::unexpected(core::EngineError::StaleToken{});
  const core::Token* token = current.get(ref);
  if (!token) return std::unexpected(core::EngineError::UnknownToken{});
  return *token;
}

core::Result<Resolved> resolve_all(const RefRing& ring, const core::transcript::view::TokenIndex& current,
                                   core::Revision read, std::span<const core::ViewRef> refs) {
  Resolved resolved;
  // Selections are short; a linear look for repeats is cheaper than a set.
  const auto seen = [&](const core::ViewRef& ref) {
    return std::ranges::find(resolved.to_cut, ref) != resolved.to_cut.end() ||
           std::ranges::find(resolved.gone, ref) != resolved.gone.end();
  };
  for (const core::ViewRef& ref : refs) {
    if (seen(ref)) continue;
    const bool changed = DRAVENIL_TRY(ring.resolve(current, read, ref));
    if (!changed) {
      resolved.to_cut.push_back(ref);
    } else if (current.get(ref)) {
      resolved.to_cut.push_back(ref);
      resolved.changed.push_back(ref);
    } else {
      resolved.gone.push_back(ref);
    }
  }
  return resolved;
}

std::vector<core::ViewRef> unchanged_since(const RefRing& ring, const core::transcript::view::TokenIndex& current,
                                           core::Revision read, std::span<const core::ViewRef> refs) {
  std::vector<core::ViewRef> kept;
  for (const core::ViewRef& ref : refs) {
    const auto changed = ring.resolve(current, read, ref);
    if (changed && !*changed) kept.push_back(ref);
  }
  return kept;
}

}  // namespace dravenil::session::transcript::refs
