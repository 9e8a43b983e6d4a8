#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "db/track_row.h"
#include "dravenil-audio/cache_dir.h"
#include "open_session_fixture.h"
#include "session/bundle.h"
#include "session/classify.h"

namespace dravenil::session {
namespace {

const auto kRequest = *core::RequestId::parse("11111111-1111-4111-8111-111111111111");
using testing::kPlenty;

// A project holding one imported track with a complete cache at 44.1 kHz.
class Classification : public testing::OpenSession {
 protected:
  void SetUp() override {
    OpenSession::SetUp();
    auto imported = session->import(kRequest, wav("take.wav", 44100, 0.25), kPlenty);
    ASSERT_TRUE(imported.has_value()) << imported.error().message();
    track = *imported;
    session->wait_for_jobs();
    with_open([&](Open& open) {
      auto loaded = db::TrackRow::load_all(open.db.conn());
      ASSERT_TRUE(loaded.has_value());
      rows = *loaded;
    });
    ASSERT_EQ(rows.size(), 1u);
  }

  core::Result<classify::Classified> run(std::set<std::filesystem::path> dataless = {},
                                         std::optional<core::SampleRate> rate = core::SampleRate{44100}) {
    return with_open(
        [&](Open& open) { return classify::classify(Bundle::at(package), dataless, open.db, rows, rate); });
  }

  // The single track's outcome: its state, rebuild state and the rebuild's reason.
  void expect_outcome(const core::Result<classify::Classified>& classified, const core::TrackState& state,
                      core::CacheRebuild rebuild) {
    ASSERT_TRUE(classified.has_value()) << classified.error().message();
    ASSERT_EQ(classified->tracks.size(), 1u);
    const Track& only = classified->tracks[0];
    EXPECT_EQ(only.state, state);
    EXPECT_EQ(only.rebuild, rebuild);
    EXPECT_EQ(static_cast<bool>(only.cache), std::holds_alternative<core::TrackState::Ready>(state.value));
    if (rebuild == core::CacheRebuild::queued) {
      ASSERT_EQ(classified->rebuilds.size(), 1u);
      const auto& planned = classified->rebuilds[0];
      EXPECT_EQ(planned.track, track);
      EXPECT_EQ(planned.media, package / "media" / rows[0].media_file);
      EXPECT_EQ(planned.message, std::get<core::TrackState::Offline>(state.value).reason);
      EXPECT_EQ(planned.content_hash, rows[0].content_hash);
      EXPECT_FALSE(planned.recorded.has_value());
    } else {
      EXPECT_TRUE(classified->rebuilds.empty());
    }
  }

  audio::CacheDir cache() const { return audio::CacheDir::in_bundle(package); }
  static core::TrackState offline(std::string reason) { return {core::TrackState::Offline{std::move(reason)}}; }

  core::TrackId track;
  std::vector<db::TrackRow> rows;
};

TEST_F(Classification, AValidCacheIsReady) {
  expect_outcome(run(), {core::TrackState::Ready{}}, core::CacheRebuild::not_rebuilding);
}

TEST_F(Classification, AProjectWithoutTracksNeedsNoRate) {
  rows.clear();
  auto classified = run({}, std::nullopt);
  ASSERT_TRUE(classified.has_value());
  EXPECT_TRUE(classified->tracks.empty());
}

TEST_F(Classification, TracksWithoutARateAreCorrupt) {
  auto classified = run({}, std::nullopt);
  ASSERT_FALSE(classified.has_value());
  EXPECT_EQ(classified.error().message(), "session database is corrupt: tracks exist but the session rate is unset");
}

TEST_F(Classification, MissingOrPlaceholderMediaIsOutOfReachEvenWithAValidCache) {
  expect_outcome(run({std::filesystem::path("media") / rows[0].media_file}),
                 offline(std::string(classify::dataless_media_reason)), core::CacheRebuild::not_rebuilding);

  std::filesystem::remove(package / "media" / rows[0].media_file);
  expect_outcome(run(), offline("original media of track " + track.to_string() + " is missing from media/"),
                 core::CacheRebuild::not_rebuilding);

  // A stored name that would leave media/ is never followed.
  rows[0].media_file = "../session.sqlite";
  expect_outcome(run(), offline("original media of track " + track.to_string() + " is missing from media/"),
                 core::CacheRebuild::not_rebuilding);
}

TEST_F(Classification, CacheProblemsQueueARebuildFromTheOriginal) {
  expect_outcome(run({std::filesystem::path("cache.nosync") / (track.to_string() + ".pyr")}),
                 offline("the audio cache is not on this Mac; it is being rebuilt from the original recording"),
                 core::CacheRebuild::queued);

  expect_outcome(run({}, core::SampleRate{48000}),
                 offline("the audio cache is at 44100 Hz where the session is at 48000 Hz; it will be rebuilt"),
                 core::CacheRebuild::queued);

  const auto kept = rows;
  rows[0].decoded->frames = core::Frames{rows[0].decoded->frames.value + 1};
  expect_outcome(run(), offline("the audio cache disagrees with the session database; it will be rebuilt"),
                 core::CacheRebuild::queued);
  rows = kept;

  std::filesystem::resize_file(cache().path(track, audio::CacheFile::SampleFile), 8);
  auto truncated = run();
  ASSERT_TRUE(truncated.has_value());
  EXPECT_EQ(truncated->tracks[0].rebuild, core::CacheRebuild::queued);

  std::filesystem::remove(cache().path(track, audio::CacheFile::SidecarFile));
  expect_outcome(run(), offline("the audio cache has not been built yet"), core::CacheRebuild::queued);
}

TEST_F(Classification, AReadyTrackWithoutDecodedFactsGetsThemFromItsCache) {
  with_open([](Open& open) {
    testing::exec(open.db.conn(), "UPDATE tracks SET frames = NULL, resampled = 0, downmixed = 0, source_rate = 1");
  });
  rows[0].decoded.reset();
  rows[0].source_rate = core::SampleRate{1};
  auto classified = run();
  expect_outcome(classified, {core::TrackState::Ready{}}, core::CacheRebuild::not_rebuilding);
  EXPECT_EQ(classified->tracks[0].row.decoded, (db::TrackDecoded{core::Frames{11025}, false, false}));
  EXPECT_EQ(classified->tracks[0].row.source_rate, core::SampleRate{44100});
  EXPECT_EQ(count("SELECT frames FROM tracks"), 11025);
  EXPECT_EQ(count("SELECT source_rate FROM tracks"), 44100);
}

TEST_F(Classification, AnInterruptedMediaCopyIsRecovered) {
  const auto media = package / "media" / rows[0].media_file;
  const auto temp = Bundle::at(package).media_temp(rows[0].import_request_id.uuid());
  std::filesystem::rename(media, temp);
  ASSERT_TRUE(classify::recover_media(Bundle::at(package), rows).has_value());
  EXPECT_TRUE(std::filesystem::exists(media));
  EXPECT_FALSE(std::filesystem::exists(temp));
  expect_outcome(run(), {core::TrackState::Ready{}}, core::CacheRebuild::not_rebuilding);
  // Nothing to do the second time.
  EXPECT_TRUE(classify::recover_media(Bundle::at(package), rows).has_value());
}

TEST_F(Classification, OnlyTheEntriesOfDeletedTracksAreRemovedAsOrphans) {
  const auto folder = cache().folder();
  const std::string gone = "0b7e5cd2-5f5e-5d55-9a4c-7c0e2b9d1a11";
  const std::string upper = "0B7E5CD2-5F5E-5D55-9A4C-7C0E2B9D1A22";
  const auto processed = gone + "." + std::string(64, 'a') + ".f32";
  for (const auto& name : {gone + ".f32", gone + ".pyr", gone + ".json", upper + ".json", processed,
                           std::string("notes.json"), ".tmp-" + gone + ".f32", gone + ".txt"}) {
    std::ofstream(folder / name) << "x";
  }
  auto removed = classify::remove_orphan_caches(Bundle::at(package), rows);
  ASSERT_TRUE(removed.has_value()) << removed.error().message();
  // Two orphaned ids; an entry goes with its temporary files, under the names
  // the cache gives it (the upper-case spelling is not one of them).
  EXPECT_EQ(*removed, 2u);
  for (const auto& name : {gone + ".f32", gone + ".pyr", gone + ".json", ".tmp-" + gone + ".f32"}) {
    EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  }
  for (const auto& name : {processed, std::string("notes.json"), upper + ".json", gone + ".txt"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  }
  expect_outcome(run(), {core::TrackState::Ready{}}, core::CacheRebuild::not_rebuilding);

  std::filesystem::remove_all(folder);
  auto missing = classify::remove_orphan_caches(Bundle::at(package), rows);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is<core::EngineError::IoError>());
}

}  // namespace
}  // namespace dravenil::session
