#include <gtest/gtest.h>

#include <vector>

#include "dravenil-audio/build_control.h"
#include "media/imports.h"
#include "session/attach_refresh.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

Track track(db::TrackRow row, core::TrackState state, core::CacheRebuild rebuild = core::CacheRebuild::not_rebuilding) {
  return Track{std::move(row), std::move(state), nullptr, rebuild};
}

TEST(AttachRefresh, TracksBeingRebuiltKeepTheirInMemoryForm) {
  const auto a = testing::imported_row("a", 100);
  const auto b = testing::imported_row("b", 200);
  const auto c = testing::recorded_row(0, 300);
  std::vector<Track> previous = {track(a, {core::TrackState::Decoding{}}, core::CacheRebuild::running),
                                 track(b, {core::TrackState::Decoding{}}, core::CacheRebuild::queued)};
  std::vector<Track> loaded = {track(c, {core::TrackState::Ready{}}), track(b, {core::TrackState::Ready{}}),
                               track(a, {core::TrackState::Ready{}})};
  media::Imports imports;
  imports.rebuilds.emplace(a.id, std::make_shared<audio::BuildControl>());
  imports.queue.push_back(media::Rebuild{{}, "queued", std::nullopt, c.id, c.content_hash});

  const auto refreshed = attach_refresh(std::move(previous), std::move(loaded), imports);
  ASSERT_EQ(refreshed.size(), 3u);
  // c is queued but was not held before; b was held but has no rebuild.
  EXPECT_EQ(refreshed[0].id(), c.id);
  EXPECT_TRUE(refreshed[0].is_ready());
  EXPECT_EQ(refreshed[1].id(), b.id);
  EXPECT_TRUE(refreshed[1].is_ready());
  EXPECT_EQ(refreshed[2].id(), a.id);
  EXPECT_EQ(refreshed[2].rebuild, core::CacheRebuild::running);
  EXPECT_FALSE(refreshed[2].is_ready());
}

}  // namespace
}  // namespace dravenil::session
