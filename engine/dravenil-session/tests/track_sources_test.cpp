#include "processing/track_sources.h"

#include <gtest/gtest.h>

#include <vector>

#include "session/tracks.h"
#include "track_rows.h"

namespace dravenil::session::processing {
namespace {

using testing::hash_of_text;
using testing::imported_row;

core::StudioRecord processed(const core::TrackId& track, std::string_view key, core::StudioCacheState state,
                             bool live_gain = false) {
  core::StudioRecord r;
  r.key = hash_of_text(key);
  r.track_id = track;
  r.stage = core::StudioStage::processed;
  r.state = state;
  r.figures.live_gain = live_gain;
  return r;
}

TEST(TrackSources, BadgeAndPreviewRowsTakeEachTracksFirstEffectiveRecord) {
  Tracks tracks;
  for (const char* name : {"plain", "pending", "keyed", "live"}) {
    tracks.push_back(Track{imported_row(name, 100), core::TrackState{core::TrackState::Ready{}}, nullptr});
  }
  const auto id = [&](std::size_t i) { return tracks[i].id(); };
  const std::vector<core::StudioRecord> records{
      processed(id(1), "p", core::StudioCacheState::pending),
      processed(id(2), "k1", core::StudioCacheState::effective),
      processed(id(2), "k2", core::StudioCacheState::effective),  // the earlier one wins
      processed(id(3), "l", core::StudioCacheState::effective, true),
  };

  const auto badge = badge_rows(tracks, records);
  const std::vector<TrackSource> sources{std::nullopt, std::nullopt, hash_of_text("k1"), hash_of_text("l")};
  ASSERT_EQ(badge.size(), tracks.size());
  for (std::size_t i = 0; i < badge.size(); ++i) {
    EXPECT_EQ(badge[i], (BadgeRow{id(i), tracks[i].row.content_hash, 100, false, sources[i]})) << i;
  }

  const auto preview = preview_sources(tracks, records);
  const std::vector<PreviewEffective> effective{NoRecord{}, NoRecord{}, hash_of_text("k1"), LiveGain{}};
  ASSERT_EQ(preview.size(), tracks.size());
  for (std::size_t i = 0; i < preview.size(); ++i) {
    EXPECT_EQ(preview[i], (PreviewSource{effective[i], id(i), tracks[i].row.content_hash, false})) << i;
  }

  EXPECT_TRUE(badge_rows(Tracks{}, records).empty());
  EXPECT_TRUE(preview_sources(Tracks{}, records).empty());
}

}  // namespace
}  // namespace dravenil::session::processing
