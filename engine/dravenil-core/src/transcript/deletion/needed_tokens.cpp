#include "transcript/deletion/needed_tokens.h"

#include "dravenil-core/try.h"

#include "dravenil-core/transcript/deletion/plan_input.h"
#include "transcript/deletion/deletion_plan.h"
#include "transcript/deletion/deletion_window.h"
#include "transcript/deletion/run_planners.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion {
namespace {

// The edge words of one list of pieces; nothing without words.
std::vector<ViewRef> edge_words(const Table& table, const Part& pieces, const PositionSet& selected) {
  const Shape part_shape = shape(table, pieces);
  if (part_shape.lexical.empty()) return {};
  const Piece* last = &part_shape.lexical.front();
  for (const Piece& piece : part_shape.lexical)
    if (piece.to >= last->to) last = &piece;
  const FrameSpan extent = lexical_extent(part_shape);

  std::vector<ViewRef> out;
  const auto add = [&](std::optional<std::size_t> position) {
    if (!position) return;
    const ViewRef& ref = table.token(*position).ref;
    if (std::find(out.begin(), out.end(), ref) == out.end()) out.push_back(ref);
  };
  add(part_shape.lexical.front().position);
  add(last->position);
  add(table.previous_word(extent.from, selected));
  add(table.next_word(extent.to, selected));
  return out;
}

}  // namespace

FrameLevels<std::vector<std::vector<ViewRef>>> needed_tokens(const PlanInput& input, std::span<const ViewRef> selected,
                                                             const FrameCache& cache) {
  const Table table = Table::make(input);
  PositionSet positions;
  for (const ViewRef& ref : selected)
    if (const auto position = table.position(ref)) positions.insert(*position);

  CachePlanners planners(cache);
  const auto analysed =
      DRAVENIL_TRY(plan::analysed_parts(table, group::sequences(table, positions), positions, {}, planners));

  std::vector<std::vector<ViewRef>> out;
  const auto yield = [&](const Part& pieces) {
    auto words = edge_words(table, pieces, positions);
    if (!words.empty()) out.push_back(std::move(words));
  };
  for (const Part& part : analysed.plain) yield(part);
  for (const FillerRun& run : analysed.filler_runs) yield(run.pieces);
  return out;
}

}  // namespace dravenil::core::transcript::deletion
