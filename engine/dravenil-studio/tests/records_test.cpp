#include "records.h"

#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace dravenil::studio {
namespace {

using namespace testing;
using core::StudioCacheState;
using core::StudioStage;

class Records : public ::testing::Test {
 protected:
  const core::TrackId a = track_id(1);
  const core::TrackId b = track_id(2);
  const core::StudioRecord processed_effective =
      record_of(a, filled_hash(1), StudioStage::processed, StudioCacheState::effective);
  const core::StudioRecord processed_pending =
      record_of(a, filled_hash(2), StudioStage::processed, StudioCacheState::pending);
  const core::StudioRecord cleaned_pending =
      record_of(a, filled_hash(3), StudioStage::cleaned, StudioCacheState::pending);
  const core::StudioRecord cleaned_effective =
      record_of(a, filled_hash(4), StudioStage::cleaned, StudioCacheState::effective);
  const core::StudioRecord other_track =
      record_of(b, filled_hash(2), StudioStage::processed, StudioCacheState::pending);
  const std::vector<core::StudioRecord> list{processed_effective, processed_pending, cleaned_pending, cleaned_effective,
                                             other_track};
};

TEST_F(Records, ReplacingThePendingRecordKeepsEverythingElse) {
  const auto fresh = record_of(a, filled_hash(9), StudioStage::processed, StudioCacheState::pending);
  auto replaced = records::replace_pending(list, fresh);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(*replaced, (std::vector{processed_effective, cleaned_pending, cleaned_effective, other_track, fresh}));
}

TEST_F(Records, ReplacingRefusesEffectiveOrShadowingRecords) {
  const auto effective = record_of(a, filled_hash(9), StudioStage::processed, StudioCacheState::effective);
  auto shadow = processed_effective;
  shadow.state = StudioCacheState::pending;
  for (const auto& refused : {effective, shadow})
    EXPECT_EQ(records::replace_pending(list, refused),
              std::unexpected(StudioError::input("invalid pending cache transition")));
}

TEST_F(Records, PublishingLeavesOneRecordOfTheTrackAndStage) {
  auto published = records::publish(list, a, StudioStage::cleaned, filled_hash(3));
  ASSERT_TRUE(published.has_value());
  auto promoted = cleaned_pending;
  promoted.state = StudioCacheState::effective;
  EXPECT_EQ(published->records, (std::vector{processed_effective, processed_pending, other_track, promoted}));
  EXPECT_EQ(published->displaced, cleaned_effective);

  auto first = records::publish(list, b, StudioStage::processed, filled_hash(2));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->displaced, std::nullopt);
}

TEST_F(Records, PublishingNeedsAMatchingPendingRecord) {
  for (const auto& key : {filled_hash(1), filled_hash(7)})
    EXPECT_EQ(records::publish(list, a, StudioStage::processed, key).error(),
              StudioError::input("no matching pending cache"));
}

}  // namespace
}  // namespace dravenil::studio
