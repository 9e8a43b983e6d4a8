#include "dravenil-core/transcript/alignment/alignment_planning.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/transcript/alignment/alignment_anchors.h"
#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/alignment/alignment_spelling.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "transcript/deletion/needed_tokens.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace dravenil::core::transcript::alignment::plan {
namespace {

struct WindowSizes {
  std::array<std::uint64_t, 4> lengths;  // 6, 10, 20 and 30 s
  std::uint64_t margin;                  // 1 s each side of a group
  std::uint64_t step;                    // 20 ms: window starts lie on this grid
  std::uint64_t length;                  // the project's length

  static WindowSizes of(const deletion::PlanInput& input) {
    const auto at = [&](double seconds) { return frames_from_seconds(seconds, input.rate).value; };
    return {{at(6.0), at(10.0), at(20.0), at(30.0)}, at(2.0), std::max<std::uint64_t>(at(0.02), 1), input.length.value};
  }

  // The first model length that holds `need`.
  std::optional<std::uint64_t> fitting(std::uint64_t need) const {
    for (std::uint64_t l : lengths)
      if (l >= need) return l;
    return std::nullopt;
  }

  // A window of length `l` centred on `centre`, pulled back to end within
  // the project where it can, its start on the grid.
  std::pair<std::uint64_t, std::uint64_t> centred(std::uint64_t centre, std::uint64_t l) const {
    std::uint64_t start = std::min(sat_sub(length, l), sat_sub(centre, l / 2));
    start -= start % step;
    return {start, sat_add(start, l)};
  }
};

bool is_track_word(const Token& token, const TrackId& track) {
  return token.track == track && engine_word(token) != nullptr;
}

// Every maximal run of consecutive engine words of each track that a whole
// pass aligned, that no pass placed, and that the aligner can spell.
std::vector<std::vector<std::size_t>> waiting_groups(const deletion::PlanInput& input, const AlignmentIndex& index) {
  std::vector<std::vector<std::size_t>> groups;
  for (const TrackId& track : input.tracks) {
    std::vector<std::size_t> run;
    for (std::size_t p = 0; p < input.tokens.size(); ++p) {
      const Token& token = input.tokens[p];
      if (!is_track_word(token, track)) continue;
      const TokenRef& ref = *token.ref.as_token();
      const bool waiting = index.whole_tracks().contains(track) && !index.aligned().contains(ref) &&
                           spelling::spellable(token.display_text);
      if (waiting) {
        run.push_back(p);
      } else if (!run.empty()) {
        groups.push_back(std::move(run));
        run.clear();
      }
    }
    if (!run.empty()) groups.push_back(std::move(run));
  }
  return groups;
}

std::size_t track_rank(const deletion::PlanInput& input, const TrackId& track) {
  const auto found = std::find(input.tracks.begin(), input.tracks.end(), track);
  // A track not in the list sorts first.
  return found == input.tracks.end() ? 0 : static_cast<std::size_t>(found - input.tracks.begin()) + 1;
}

}  // namespace

deletion::FrameLevels<std::vector<AlignmentWindow>> pending(const deletion::PlanInput& input,
                                                            const AlignmentIndex& index,
                                                            const std::optional<std::vector<ViewRef>>& selection,
                                                            const deletion::FrameCache& cache) {
  std::vector<std::vector<std::size_t>> groups;
  if (selection) {
    std::unordered_map<ViewRef, std::size_t> positions;
    positions.reserve(input.tokens.size());
    for (std::size_t p = 0; p < input.tokens.size(); ++p) positions.emplace(input.tokens[p].ref, p);
    for (const std::vector<ViewRef>& needed : DRAVENIL_TRY(deletion::needed_tokens(input, *selection, cache))) {
      std::vector<std::size_t> group;
      for (const ViewRef& ref : needed) {
        const auto found = positions.find(ref);
        if (found != positions.end()) group.push_back(found->second);
      }
      groups.push_back(std::move(group));
    }
  } else {
    groups = waiting_groups(input, index);
  }

  const WindowSizes sizes = WindowSizes::of(input);
  std::vector<AlignmentWindow> windows;
  for (std::vector<std::size_t>& group : groups) {
    std::erase_if(group, [&](std::size_t p) { return p >= input.tokens.size() || !index.alignable(input.tokens[p]); });
    for (const TrackId& track : input.tracks) {
      const auto found = anchors(input.tokens, track, group);
      if (!found || index.covering(track, *found)) continue;
      std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
      std::uint64_t last = 0;
      for (const Token* token : found->context) {
        first = std::min(first, token->start.value);
        last = std::max(last, token->end.value);
      }
      const std::uint64_t span = sat_sub(last, first);
      const auto l = sizes.fitting(sat_add(span, sizes.margin));
      if (!l) continue;  // longer than the longest window
      const auto [start, end] = sizes.centred(first + span / 2, *l);
      windows.push_back({track, Frames{start}, Frames{end}});
    }
  }

  std::stable_sort(windows.begin(), windows.end(), [&](const AlignmentWindow& a, const AlignmentWindow& b) {
    const std::size_t ra = track_rank(input, a.track_id);
    const std::size_t rb = track_rank(input, b.track_id);
    if (ra != rb) return ra < rb;
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  });

  std::vector<AlignmentWindow> out;
  for (const AlignmentWindow& window : windows) {
    if (!out.empty()) {
      AlignmentWindow& last = out.back();
      const std::uint64_t joined = sat_sub(std::max(window.to, last.to).value, last.from.value);
      if (window.track_id == last.track_id && window.from < last.to && joined <= sizes.lengths.back()) {
        const std::uint64_t l = *sizes.fitting(joined);
        const auto [start, end] = sizes.centred(sat_add(last.from.value, joined / 2), l);
        last.from = Frames{start};
        last.to = Frames{end};
        continue;
      }
    }
    out.push_back(window);
  }
  return out;
}

}  // namespace dravenil::core::transcript::alignment::plan
