#include "transcript/epoch/deletion_input.h"

#include "transcript/epoch/epoch_view.h"

namespace dravenil::session::transcript::epoch {

std::vector<core::Cut> active_cuts(const EpochView& view) {
  std::vector<core::Cut> cuts;
  cuts.reserve(view.cut_ranges.size());
  for (const CutRange& range : view.cut_ranges) cuts.push_back({range.start, range.end, range.fade});
  return cuts;
}

core::transcript::deletion::PlanInput deletion_input(const EpochView& view) {
  core::transcript::deletion::PlanInput input;
  const auto& tokens = view.tokens->tokens();
  input.tokens.assign(tokens.begin(), tokens.end());
  input.tracks = view.tracks;
  input.placed_cuts = active_cuts(view);
  input.length = view.session_len;
  for (const core::Token& token : input.tokens) {
    if (token.cut) input.cut_of_ref.emplace(token.ref, *token.cut);
  }
  input.natural_gap = view.natural_gap;
  input.long_pause = view.long_pause;
  input.aligned_fillers = view.collapse_pauses;
  input.rate = view.rate.value_or(core::SampleRate{});
  return input;
}

}  // namespace dravenil::session::transcript::epoch
