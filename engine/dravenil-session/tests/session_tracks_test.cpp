#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-audio/transport/transport_track.h"

#include "session/tracks.h"
#include "temp_dir.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using testing::imported_row;
using testing::recorded_row;

Track track(db::TrackRow row, core::TrackState state = {core::TrackState::Ready{}}) {
  return Track{std::move(row), std::move(state), nullptr, core::CacheRebuild::not_rebuilding};
}

TEST(SessionLength, IsTheLongestKnownTrack) {
  struct Case {
    const char* name;
    std::vector<db::TrackRow> rows;
    std::uint64_t expected;
  };
  const std::vector<Case> cases{
      {"no tracks", {}, 0},
      {"recorded and undecoded", {recorded_row(0, 48000), imported_row("a", std::nullopt)}, 48000},
      {"two decoded", {imported_row("a", 100), imported_row("b", 200)}, 200},
      {"undecoded only", {imported_row("a", std::nullopt)}, 0},
  };
  for (const auto& c : cases) {
    Tracks tracks;
    for (const auto& row : c.rows) tracks.push_back(track(row));
    EXPECT_EQ(tracks.session_len(), core::Frames{c.expected}) << c.name;
  }
}

TEST(AbsorbFaults, TakesAReadyTrackOfflineWithTheFaultText) {
  Tracks tracks;
  tracks.push_back(track(imported_row("a", 100)));
  tracks[0].rebuild = core::CacheRebuild::failed;
  const auto id = tracks[0].id();
  const std::vector<core::EngineError> faults{core::EngineError::CacheUnreadable{id}};

  EXPECT_TRUE(tracks.absorb_faults(faults));
  const auto* offline = std::get_if<core::TrackState::Offline>(&tracks[0].state.value);
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->reason, "cache of track " + id.to_string() + " is unreadable");
  EXPECT_EQ(tracks[0].cache, nullptr);
  EXPECT_EQ(tracks[0].rebuild, core::CacheRebuild::not_rebuilding);
  // Already offline: a second report changes nothing.
  EXPECT_FALSE(tracks.absorb_faults(faults));
}

TEST(AbsorbFaults, LeavesEverythingElseAlone) {
  Tracks tracks;
  tracks.push_back(track(imported_row("a", 100), {core::TrackState::Decoding{}}));
  tracks.push_back(track(imported_row("b", 100)));
  const auto decoding = tracks[0].id();
  const auto ready = tracks[1].id();
  const auto unknown = core::TrackId::from_content_hash(testing::hash_of_text("zzz"));
  const std::vector<core::EngineError> faults{
      core::EngineError::CacheUnreadable{decoding},
      core::EngineError::CacheUnreadable{unknown},
      core::EngineError::TrackNotReady{ready},
  };
  EXPECT_FALSE(tracks.absorb_faults(faults));
  EXPECT_TRUE(std::holds_alternative<core::TrackState::Decoding>(tracks[0].state.value));
  EXPECT_TRUE(tracks[1].is_ready());
}

TEST(TransportTracks, OnePerTrackInOrderWithAFeedByState) {
  testing::TempDir dir;
  const auto file = dir.path() / "a.f32";
  std::ofstream(file, std::ios::binary).write("\0\0\0\0", 4);
  Tracks tracks;
  tracks.push_back(track(imported_row("a", 1)));
  auto cache = audio::TrackCache::open_at(file, tracks[0].id(), 1);
  ASSERT_TRUE(cache.has_value()) << cache.error().message();
  tracks[0].cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
  tracks.push_back(track(imported_row("b", 1)));  // ready, but its cache is gone
  tracks.push_back(track(imported_row("c", std::nullopt), {core::TrackState::Decoding{}}));
  tracks.push_back(track(imported_row("d", 1), {core::TrackState::Offline{"media missing"}}));
  tracks.push_back(track(imported_row("e", 1), {core::TrackState::Failed{"unreadable"}}));

  const auto listed = tracks.transport_tracks();
  const std::uint8_t kinds[] = {0, audio::UnreadyFeed::offline, audio::UnreadyFeed::waiting,
                                audio::UnreadyFeed::offline, audio::UnreadyFeed::failed};
  ASSERT_EQ(listed.size(), tracks.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].track, tracks[i].id()) << i;
    EXPECT_TRUE(listed[i].lanes.empty()) << i;
    EXPECT_TRUE(listed[i].levels.empty()) << i;
    EXPECT_EQ(audio::feed_kind(listed[i].feed), kinds[i]) << i;
  }
  EXPECT_EQ(std::get<audio::CacheFeed>(listed[0].feed).cache, tracks[0].cache) << "the same cache, shared";
  EXPECT_TRUE(Tracks{}.transport_tracks().empty());
}

TEST(TrackSnapshot, ShowsTheRowAndState) {
  Track shown = track(imported_row("a", 480, true, true), {core::TrackState::Offline{"gone"}});
  shown.rebuild = core::CacheRebuild::queued;
  const auto snap = shown.snapshot();
  EXPECT_EQ(snap.id, shown.id());
  EXPECT_EQ(snap.name, "a");
  EXPECT_EQ(snap.frames, core::Frames{480});
  EXPECT_TRUE(snap.resampled);
  EXPECT_TRUE(snap.downmixed);
  EXPECT_EQ(snap.cache_rebuild, core::CacheRebuild::queued);
  EXPECT_EQ(snap.state, (core::TrackState{core::TrackState::Offline{"gone"}}));

  const auto undecoded = track(imported_row("b", std::nullopt)).snapshot();
  EXPECT_EQ(undecoded.frames, core::Frames{0});
  EXPECT_FALSE(undecoded.resampled);
}

}  // namespace
}  // namespace dravenil::session
