#include "dravenil-core/transcript/alignment/alignment_index.h"
#include "dravenil-core/transcript/view/token_index.h"

#include "alignment_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace dravenil::core {

using namespace transcript::alignment;
using namespace transcript::view;
namespace {

TEST(TokenIndexAlignment, CarriesTheRevisionsAlignment) {
  const auto index = TokenIndex::make(Revision{3}, {testing::word(1, 0, 0, 10)});
  EXPECT_FALSE(index.alignment());

  auto first = std::make_shared<const AlignmentIndex>();
  auto second = std::make_shared<const AlignmentIndex>();
  const TokenIndex aligned = index.with_alignment_index(first);
  EXPECT_EQ(aligned.alignment(), first);
  EXPECT_FALSE(index.alignment());  // the copy it was made from is untouched
  EXPECT_EQ(aligned.tokens(), index.tokens());
  EXPECT_EQ(aligned.revision(), Revision{3});
  EXPECT_EQ(aligned.position(testing::engine_ref(1, 0)), 0u);

  TokenIndex moved = TokenIndex(aligned).with_alignment_index(second);
  EXPECT_EQ(moved.alignment(), second);
  EXPECT_EQ(first.use_count(), 2);  // held here and by `aligned`, no longer by `moved`
  EXPECT_EQ(moved.get(testing::engine_ref(1, 0))->end, Frames{10});
}

}  // namespace
}  // namespace dravenil::core
