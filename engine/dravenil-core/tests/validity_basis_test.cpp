#include "dravenil-core/transcript/alignment/validity_basis.h"

#include "alignment_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {

using namespace transcript::alignment;
namespace {

using testing::engine_ref;
using testing::inserted;
using testing::pause;
using testing::track_of;
using testing::word;

TEST(ValidityBasis, NeighboursAreTheEngineWordsOfTheSameTrack) {
  const std::vector<Token> tokens{
      word(1, 0, 0, 10, "one"),
      word(2, 0, 5, 15, "other track", 2),
      inserted(1, 9, 10, 12),
      pause(12, 20),
      word(1, 1, 20, 30, "New York", 2),
      word(1, 2, 30, 40),
  };
  Token trackless = word(1, 3, 40, 50);
  trackless.track.reset();
  std::vector<Token> all = tokens;
  all.push_back(trackless);

  const auto basis = validity::basis(all);
  ASSERT_EQ(basis.size(), 4u);  // inserted, pause and trackless words take no part
  const BasisWord w0{engine_ref(1, 0), 1};
  const BasisWord w1{engine_ref(1, 1), 2};
  const BasisWord w2{engine_ref(1, 2), 1};
  EXPECT_EQ(basis.at(engine_ref(1, 0)), (ValidityBasis{w0, std::nullopt, w1}));
  EXPECT_EQ(basis.at(engine_ref(1, 1)), (ValidityBasis{w1, w0, w2}));
  EXPECT_EQ(basis.at(engine_ref(1, 2)), (ValidityBasis{w2, w1, std::nullopt}));
  EXPECT_EQ(basis.at(engine_ref(2, 0)), (ValidityBasis{BasisWord{engine_ref(2, 0), 2}, std::nullopt, std::nullopt}));

  const auto signature = validity::basis_signature(all);
  const std::vector<BasisSignatureRow> expected{
      {engine_ref(1, 0), track_of(1), 1, Frames{0}, Frames{10}},
      {engine_ref(2, 0), track_of(2), 2, Frames{5}, Frames{15}},
      {engine_ref(1, 1), track_of(1), 2, Frames{20}, Frames{30}},
      {engine_ref(1, 2), track_of(1), 1, Frames{30}, Frames{40}},
  };
  EXPECT_EQ(signature, expected);
}

}  // namespace
}  // namespace dravenil::core
