#include <unordered_map>
#include <vector>

#include "transcript/epoch/refresh.h"

namespace dravenil::session::transcript::refresh {

std::vector<core::transcript::membership::ActiveCut> active_cuts(std::span<const core::CutSnapshot> cuts) {
  std::vector<core::transcript::membership::ActiveCut> active;
  active.reserve(cuts.size());
  for (const core::CutSnapshot& cut : cuts) active.push_back({cut.cut_id, cut.start, cut.end, cut.fade});
  return active;
}

std::map<core::ViewRef, core::CutId> provisional_membership(
    std::span<const core::Token> tokens, std::span<const core::transcript::membership::CutSource> sources,
    std::span<const core::CutSnapshot> cuts) {
  std::unordered_map<core::ViewRef, std::vector<const core::transcript::membership::CutSource*>> listed;
  for (const core::transcript::membership::CutSource& source : sources)
    for (const core::ViewRef& ref : source.refs) listed[ref].push_back(&source);
  std::map<core::CutId, const core::CutSnapshot*> active;
  for (const core::CutSnapshot& cut : cuts) active.emplace(cut.cut_id, &cut);

  std::map<core::ViewRef, core::CutId> membership;
  for (const core::Token& token : tokens) {
    auto found = listed.find(token.ref);
    if (found == listed.end()) continue;
    for (const core::transcript::membership::CutSource* source : found->second) {
      auto cut = active.find(source->cut_id);
      if (cut == active.end()) continue;
      const core::Frames start = cut->second->start;
      const core::Frames end = cut->second->end;
      bool qualifies = token.start < end && start < token.end;
      for (std::size_t i = 0; !qualifies && i < source->refs.size() && i < source->ranges.size(); ++i)
        qualifies = source->refs[i] == token.ref && source->ranges[i].from < end && start < source->ranges[i].to;
      if (qualifies) {
        membership.emplace(token.ref, source->run_id);
        break;
      }
    }
  }
  return membership;
}

}  // namespace dravenil::session::transcript::refresh
