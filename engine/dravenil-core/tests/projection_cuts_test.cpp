#include "dravenil-core/transcript/view/transcript_projection.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

namespace dravenil::core {

using namespace transcript::view;
namespace {

Token pause_token(std::uint64_t start, std::uint64_t end) {
  Token t;
  t.ref = PauseRef{Frames{start}, Frames{end}};
  t.kind = TokenKind::pause;
  t.start = Frames{start};
  t.end = Frames{end};
  return t;
}

TEST(ProjectionCuts, WritesMembershipAndClearsTheRest) {
  const CutId old_cut = test::id_ending<CutId>(1);
  const CutId new_cut = test::id_ending<CutId>(2);
  Projection view;
  view.tokens = {pause_token(0, 10), pause_token(10, 20), pause_token(20, 30)};
  view.tokens[0].cut = old_cut;
  view.tokens[2].cut = old_cut;
  view.orphans.push_back(Orphan{});

  const std::map<ViewRef, CutId> members{{view.tokens[1].ref, new_cut}};
  Projection marked = Projection(view).with_cuts(members);
  ASSERT_EQ(marked.tokens.size(), 3U);
  EXPECT_EQ(marked.tokens[0].cut, std::nullopt);
  EXPECT_EQ(marked.tokens[1].cut, new_cut);
  EXPECT_EQ(marked.tokens[2].cut, std::nullopt);
  EXPECT_EQ(marked.orphans.size(), 1U);

  Projection cleared = std::move(marked).with_cuts({});
  for (const Token& t : cleared.tokens) EXPECT_EQ(t.cut, std::nullopt);
}

}  // namespace
}  // namespace dravenil::core
