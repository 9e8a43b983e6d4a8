#include "dravenil-core/transcript/membership/membership_state.h"

#include "dravenil-core/token.h"
#include "dravenil-core/try.h"
#include "transcript/membership/membership_decide.h"
#include "transcript/membership/membership_runs.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace dravenil::core::transcript::membership {

struct MembershipState::Impl {
  // What membership reads of a token.
  struct Placed {
    ViewRef ref;
    std::optional<TrackId> track;
    TokenKind kind;
    Frames start;
    Frames end;

    // Membership tells a filler from a word nowhere, so a correction that
    // makes a word a filler leaves the layout as it was.
    static Placed of(const Token& token) {
      const TokenKind kind = token.kind == TokenKind::filler ? TokenKind::word : token.kind;
      return {token.ref, token.track, kind, token.start, token.end};
    }
    friend bool operator==(const Placed&, const Placed&) = default;
  };

  std::vector<Placed> layout;
  SourceIndex sources;
  ActiveIndex active;
  // A view listing a reference twice is decided whole every time: which of
  // the two decides the reference's entry is a matter of order.
  bool repeated_refs = false;
  // The position of every reference the sources list or keep.
  std::unordered_map<ViewRef, std::size_t> sourced;
  // The positions by start, and the latest end among each prefix of them:
  // the tokens a range meets are found from the range's end backwards.
  std::vector<std::size_t> by_start;
  std::vector<Frames> ends_so_far;
  std::map<ViewRef, CutId> members;

  // Adds the positions of the tokens [start, end) meets, as active-cut
  // lookups decide meeting.
  void meeting(std::span<const Token> tokens, Frames start, Frames end, std::vector<std::size_t>& out) const {
    std::size_t i = static_cast<std::size_t>(
        std::ranges::partition_point(by_start, [&](std::size_t p) { return tokens[p].start < end; }) -
        by_start.begin());
    while (i > 0 && start < ends_so_far[i - 1]) {
      --i;
      if (start < tokens[by_start[i]].end) out.push_back(by_start[i]);
    }
  }

  void sourced_positions(std::span<const ViewRef> refs, std::vector<std::size_t>& out) const {
    for (const ViewRef& ref : refs)
      if (const auto it = sourced.find(ref); it != sourced.end()) out.push_back(it->second);
  }

  template <class Map>
  static std::span<const ViewRef> refs_of(const Map& map, const CutId& id) {
    const auto it = map.find(id);
    if (it == map.end()) return {};
    return it->second;
  }
};

MembershipState::MembershipState(std::span<const Token> tokens, std::span<const CutSource> sources,
                                 std::span<const KeptSource> kept)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.sources = SourceIndex::make(sources, kept);
  std::unordered_map<ViewRef, std::size_t> seen;
  seen.reserve(tokens.size());
  s.layout.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    s.layout.push_back(Impl::Placed::of(tokens[i]));
    if (!seen.emplace(tokens[i].ref, i).second) s.repeated_refs = true;
    if (s.sources.listings.contains(tokens[i].ref) || s.sources.kept.contains(tokens[i].ref))
      s.sourced.emplace(tokens[i].ref, i);
  }
  s.by_start.resize(tokens.size());
  std::iota(s.by_start.begin(), s.by_start.end(), std::size_t{0});
  std::ranges::stable_sort(s.by_start, [&](std::size_t a, std::size_t b) { return tokens[a].start < tokens[b].start; });
  s.ends_so_far.reserve(tokens.size());
  Frames latest;
  for (const std::size_t p : s.by_start) {
    latest = std::max(latest, tokens[p].end);
    s.ends_so_far.push_back(latest);
  }
}

MembershipState::~MembershipState() = default;
MembershipState::MembershipState(MembershipState&&) noexcept = default;
MembershipState& MembershipState::operator=(MembershipState&&) noexcept = default;

bool MembershipState::same_layout(std::span<const Token> tokens) const {
  return std::ranges::equal(impl_->layout, tokens, [](const Impl::Placed& placed, const Token& token) {
    return placed == Impl::Placed::of(token);
  });
}

std::vector<std::size_t> MembershipState::install(std::span<const Token> tokens, std::span<const ActiveCut> cuts) {
  return install(tokens, std::vector<ActiveCut>(cuts.begin(), cuts.end()));
}

std::vector<std::size_t> MembershipState::install(std::span<const Token> tokens, std::vector<ActiveCut>&& cuts) {
  Impl& s = *impl_;
  const CutChanges changes = s.active.install(std::move(cuts), s.sources);
  std::vector<std::size_t> positions;
  if (changes.whole || s.repeated_refs) {
    positions.resize(tokens.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    s.members.clear();
    return positions;
  }
  for (const auto* side : {&changes.left, &changes.entered}) {
    for (const ActiveCut& cut : *side) {
      s.meeting(tokens, cut.start, cut.end, positions);
      s.sourced_positions(Impl::refs_of(s.sources.listed_by, cut.id), positions);
      s.sourced_positions(Impl::refs_of(s.sources.kept_by, s.sources.run(cut.id)), positions);
    }
  }
  std::ranges::sort(positions);
  positions.erase(std::ranges::unique(positions).begin(), positions.end());
  return positions;
}

std::vector<FrameSpan> MembershipState::reads(std::span<const Token> tokens,
                                              std::span<const std::size_t> positions) const {
  std::vector<FrameSpan> spans;
  for (const std::size_t p : positions) token_reads(tokens[p], impl_->sources, impl_->active, spans);
  return spans;
}

deletion::FrameLevels<std::vector<std::optional<CutId>>> MembershipState::decide(
    std::span<const Token> tokens, std::span<const std::size_t> positions, std::span<const TrackId> tracks,
    const deletion::FrameCache& cache) const {
  std::vector<std::optional<CutId>> runs;
  runs.reserve(positions.size());
  std::vector<ActiveCut> candidates;
  for (const std::size_t p : positions)
    runs.push_back(DRAVENIL_TRY(decide_token(tokens[p], tracks, impl_->sources, impl_->active, cache, candidates)));
  return runs;
}

void MembershipState::settle(std::span<const Token> tokens, std::span<const std::size_t> positions,
                             std::span<const std::optional<CutId>> runs) {
  std::map<ViewRef, CutId>& members = impl_->members;
  for (std::size_t i = 0; i < positions.size() && i < runs.size(); ++i) {
    const ViewRef& ref = tokens[positions[i]].ref;
    if (runs[i]) {
      members.insert_or_assign(ref, *runs[i]);
    } else if (!impl_->repeated_refs) {
      members.erase(ref);
    }
  }
}

const std::map<ViewRef, CutId>& MembershipState::members() const { return impl_->members; }

}  // namespace dravenil::core::transcript::membership
