#pragma once

// The reference ring: for the last 64 published revisions of the transcript
// view, which references each one changed. A command names words by ViewRef
// and carries the revision it read them at; the ring tells whether such a
// reference is still what the caller saw, without keeping old views.
//
// Steps are pushed once per published revision, in ascending order without
// gaps: resolution counts the steps after a read revision to know whether the
// ring still reaches back to it. Recorded only under the core lock.
//
// Every published view keeps the ring as of its publication. The steps are
// immutable and shared, and recording builds a new list of them rather than
// changing the one earlier copies hold, so copying a ring costs one reference
// count however many steps it holds.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/changes.h"
#include "dravenil-core/transcript_ref.h"

namespace dravenil::core {
namespace transcript::view {
class TokenIndex;
}
}  // namespace dravenil::core

namespace dravenil::session::transcript::refs {

// One published revision.
struct Step {
  core::Revision revision;
  // The references whose token differs from the previous revision; absent for
  // a wholesale replacement, which changes every reference.
  std::optional<std::unordered_set<core::ViewRef>> changed;

  friend bool operator==(const Step&, const Step&) = default;
};

class RefRing {
 public:
  static constexpr std::size_t capacity = 64;
  // Oldest first.
  using Steps = std::vector<std::shared_ptr<const Step>>;

  // Records a revision derived from `previous`: a token of `changes` counts as
  // changed unless `previous` holds an identical token (kind, frames, cut,
  // texts) under its reference; every removed reference counts as changed.
  void record(const core::transcript::view::TokenIndex& previous, const core::transcript::view::Changes& changes);

  // Records a revision that replaced the view wholesale.
  void record_replacement(core::Revision revision);

  // Whether `ref`, read at revision `read`, changed since: true when a step
  // after `read` touched it, replaced the view, or the ring no longer reaches
  // back to `read`. InvalidRange when `read` is above the current revision;
  // UnknownToken when the reference is untouched but not in the current view.
  core::Result<bool> resolve(const core::transcript::view::TokenIndex& current, core::Revision read,
                             const core::ViewRef& ref) const;

  const Steps& steps() const { return *steps_; }

  // Rings holding equal steps, shared or not.
  friend bool operator==(const RefRing& a, const RefRing& b);

 private:
  void push(Step step);

  std::shared_ptr<const Steps> steps_ = std::make_shared<const Steps>();
};

// The readers of the ring: how a command's references, read at revision
// `read`, stand against the current index. Each fails with InvalidRange when
// `read` is above the current revision.

// The token `ref` names, when nothing changed it since `read`; StaleToken
// when something may have, UnknownToken when the index does not hold it.
core::Result<core::Token> resolve_ref(const RefRing& ring, const core::transcript::view::TokenIndex& current,
                                      core::Revision read, const core::ViewRef& ref);

// A selection resolved for cutting, each list in first-sent order without
// repeats: every reference still naming a token (to_cut), those of them that
// may have changed since `read` (changed), and the changed ones that name
// nothing any more (gone).
struct Resolved {
  std::vector<core::ViewRef> to_cut;
  std::vector<core::ViewRef> changed;
  std::vector<core::ViewRef> gone;

  friend bool operator==(const Resolved&, const Resolved&) = default;
};

// Also UnknownToken for a reference no later revision touched that the
// index does not hold; the first failure ends the resolution.
core::Result<Resolved> resolve_all(const RefRing& ring, const core::transcript::view::TokenIndex& current,
                                   core::Revision read, std::span<const core::ViewRef> refs);

// The references still held and untouched since `read`, in their order; a
// changed one, or one the ring refuses, is left out.
std::vector<core::ViewRef> unchanged_since(const RefRing& ring, const core::transcript::view::TokenIndex& current,
                                           core::Revision read, std::span<const core::ViewRef> refs);

}  // namespace dravenil::session::transcript::refs
