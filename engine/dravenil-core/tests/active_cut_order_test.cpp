// The cuts near a range stand in for all active cuts in every check placement
// makes, whether or not the cuts keep apart.
#include "dravenil-core/active_cut_order.h"
#include "dravenil-core/cut_request.h"
#include "dravenil-core/edit_history.h"

#include <gtest/gtest.h>

#include "frame_values.h"

#include <iterator>
#include <vector>

namespace dravenil::core {
namespace {

TEST(ActiveCutOrder, CutsNearARangeAreItsNeighboursWhileCutsKeepApart) {
  History h;
  std::vector<CutId> ids;
  for (std::uint64_t i = 0; i < 10; ++i) {
    ids.push_back(CutId::make());
    h.append(RequestId::make(),
             {{ids.back(), CutPayload{Cut{testing::frames(i * 100), testing::frames(i * 100 + 50), testing::frames(4)},
                                      CutHint::asr}}});
  }
  const Cut c3{testing::frames(300), testing::frames(350), testing::frames(4)},
      c4{testing::frames(400), testing::frames(450), testing::frames(4)},
      c5{testing::frames(500), testing::frames(550), testing::frames(4)},
      c6{testing::frames(600), testing::frames(650), testing::frames(4)};
  EXPECT_EQ(h.cuts_near(testing::frames(360), testing::frames(390)), (std::vector<Cut>{c3, c4}));
  EXPECT_EQ(h.cuts_near(testing::frames(420), testing::frames(560)), (std::vector<Cut>{c3, c4, c5, c6}));
  EXPECT_EQ(h.other_cuts_near(ids[4], testing::frames(420), testing::frames(560)), (std::vector<Cut>{c3, c5, c6}));
  EXPECT_EQ(h.cuts_near(testing::frames(0), testing::frames(10)).size(), 2U);
  EXPECT_EQ(h.cuts_near(testing::frames(980), testing::frames(990)).size(), 1U);

  // A long cut over two others: every cut is near every range.
  h.append(
      RequestId::make(),
      {{CutId::make(), CutPayload{Cut{testing::frames(120), testing::frames(480), testing::frames(0)}, CutHint::asr}}});
  EXPECT_EQ(h.cuts_near(testing::frames(960), testing::frames(970)).size(), 11U);
  // Removing it makes the search narrow again.
  h.append(RequestId::make(), {{h.cut_snapshots()[2].cut_id, RemovePayload{}}});
  EXPECT_EQ(h.cuts_near(testing::frames(960), testing::frames(970)).size(), 1U);
}

// Random cuts, nudges and removes, some overlapping others; after each step
// every range gets the same cut and nudge requests from the near cuts as from
// all of them.
TEST(ActiveCutOrder, PlacementChecksAgainstNearCutsMatchThoseAgainstAll) {
  std::uint32_t seed = 777;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525U + 1013904223U;
    return (seed >> 8) % bound;
  };
  const Frames len = testing::frames(2000);
  History h;
  for (int step = 0; step < 150; ++step) {
    const auto what = next(6);
    const auto at = std::uint64_t{next(1900)};
    // Mostly short cuts that rarely overlap, now and then a long one.
    const auto length = std::uint64_t{next(10) == 0 ? 300 + next(400) : 5 + next(30)};
    const Cut c{testing::frames(at), testing::frames(at + length), testing::frames(2 * next(5))};
    const auto& active = h.active();
    if (what < 3 || active.empty()) {
      h.append(RequestId::make(), {{CutId::make(), CutPayload{c, CutHint::asr}}});
    } else {
      auto it = active.begin();
      std::advance(it, next(static_cast<std::uint32_t>(active.size())));
      if (what < 5)
        h.append(RequestId::make(), {{it->first, NudgePayload{c}}});
      else
        h.append(RequestId::make(), {{it->first, RemovePayload{}}});
    }

    const std::vector<Cut> all = h.active_cuts();
    for (std::uint64_t s = 0; s < 2000; s += 37) {
      for (std::uint64_t e : {s + 1, s + 20, s + 90}) {
        const auto near = h.cuts_near(testing::frames(s), testing::frames(e));
        ASSERT_EQ(CutRequest::make(testing::frames(s), testing::frames(e), std::nullopt, near, len),
                  CutRequest::make(testing::frames(s), testing::frames(e), std::nullopt, all, len))
            << "step " << step << " range " << s << ".." << e;
        if (h.active().empty()) continue;
        const CutId& nudged = h.active().begin()->first;
        ASSERT_EQ(
            NudgeRequest::make(testing::frames(s), testing::frames(e), true, Fade{},
                               h.other_cuts_near(nudged, testing::frames(s), testing::frames(e)), len),
            NudgeRequest::make(testing::frames(s), testing::frames(e), true, Fade{}, h.other_active_cuts(nudged), len))
            << "step " << step << " range " << s << ".." << e;
      }
    }
  }
}

}  // namespace
}  // namespace dravenil::core
