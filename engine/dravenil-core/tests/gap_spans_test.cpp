// The spans read around selected words before a deletion is planned.

#include "transcript/deletion/gap_spans.h"

#include "deletion_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {

using namespace transcript::deletion;
namespace {

using namespace dravenil::core::testing;

constexpr Frames pad{50};
constexpr Frames total{10000};

FrameSpan span(std::uint64_t from, std::uint64_t to) { return FrameSpan{Frames{from}, Frames{to}}; }

TEST(GapSpans, ReachTheKeptNeighboursAndAPadButNoCut) {
  // Words 1000–1100 (0), 1300–1400 (1), 1410–1420 (2), 2000–2100 (3), a word
  // held by a cut (4) and one after it (5).
  PlanInput input = make_input(
      {
          {W, 1000, 1100},
          {W, 1300, 1400},
          {W, 1410, 1420},
          {W, 2000, 2100},
          {W, 3000, 3100},
          {W, 3400, 3500},
      },
      total.value);
  input.placed_cuts = {Cut{Frames{2950}, Frames{3200}, Frames{40}}};
  hold(input, 4, cut_id(1));
  const Table table = Table::make(input);

  struct Case {
    std::string name;
    std::vector<std::size_t> positions;
    PositionSet selected;
    std::vector<FrameSpan> spans;
  };
  const std::vector<Case> cases{
      {"a pad past a near neighbour, to a far one", {1}, {1}, {span(1100, 1450)}},
      {"a pad before a near neighbour, to a far one", {2}, {2}, {span(1360, 2000)}},
      {"selected neighbours are passed over", {1}, {1, 2}, {span(1100, 2000)}},
      {"no word before reads from the start", {0}, {0}, {span(0, 1300)}},
      {"an active cut's fade bounds the high side", {3}, {3}, {span(1420, 2910)}},
      {"an active cut's fade bounds the low side", {5}, {5}, {span(3240, total.value)}},
      {"a word held by an active cut reads nothing", {4, 1}, {4, 1}, {span(1100, 1450)}},
      {"in the order given", {3, 1}, {3, 1}, {span(1420, 2910), span(1100, 1450)}},
  };
  for (const Case& c : cases) EXPECT_EQ(gap_spans(c.positions, table, c.selected, pad, total), c.spans) << c.name;
}

TEST(GapSpans, ALoneWordReadsTheWholeSessionAndNeverPastIt) {
  const PlanInput input = make_input({{W, 100, 200}}, 1000);
  const Table table = Table::make(input);
  const std::vector<std::size_t> one{0};
  EXPECT_EQ(gap_spans(one, table, {0}, pad, Frames{1000}), std::vector{span(0, 1000)});

  // A word running past the end is still covered up to the end.
  const PlanInput past = make_input({{W, 900, 1200}}, 1000);
  const Table past_table = Table::make(past);
  EXPECT_EQ(gap_spans(one, past_table, {0}, pad, Frames{1000}), std::vector{span(0, 1000)});
}

}  // namespace
}  // namespace dravenil::core
