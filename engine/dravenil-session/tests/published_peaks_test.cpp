#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/track_cache.h"
#include "open_session_fixture.h"
#include "peaks/published_peaks.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using core::PeaksServed;

const auto kImport = *core::RequestId::parse("11111111-1111-4111-8111-111111111111");
const auto kKey = testing::hash_of_text("processed");
const auto kOtherKey = testing::hash_of_text("processed again");
using testing::kPlenty;

// One imported track with its real cache and pyramid, and a peak table of the
// test's own published from the open state.
class PublishedPeaksTest : public testing::OpenSession {
 protected:
  void SetUp() override {
    OpenSession::SetUp();
    auto made = session->import(kImport, wav("voice.wav", 48000, 1.0), kPlenty);
    ASSERT_TRUE(made.has_value()) << made.error().message();
    session->wait_for_jobs();
    track = *made;
    cache = audio::CacheDir::in_bundle(package);
    frames = with_open([&](Open& open) { return open.tracks.find(track)->cache->frames(); });
  }

  void publish(std::optional<float> master = std::nullopt) {
    with_open([&](Open& open) { peaks.publish(open, master); });
  }

  // An effective processed result of the track under `key`.
  void add_result(const core::ContentHash& key, bool live_gain = false) {
    core::StudioRecord record;
    record.key = key;
    record.track_id = track;
    record.stage = core::StudioStage::processed;
    record.state = core::StudioCacheState::effective;
    record.figures.live_gain = live_gain;
    record.figures.lift_db = 6.0;
    with_open([&](Open& open) { open.studio_store.records = {record}; });
  }

  // A processed pyramid under `key`: the own one with its first bin of level 8
  // changed, so that answers tell the two apart.
  void write_processed(const core::ContentHash& key) {
    const auto path = cache->processed_pyramid_path(track, key);
    std::filesystem::copy_file(cache->path(track, audio::CacheFile::PeakPyramid), path,
                               std::filesystem::copy_options::overwrite_existing);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(audio::PyramidHeader::level_offset(frames, 8)));
    const float pair[2] = {-0.25F, 0.75F};
    file.write(reinterpret_cast<const char*>(pair), sizeof pair);
  }

  core::Result<core::PeaksAnswer> ask(std::uint32_t level, bool heard, std::uint64_t end = 4) {
    return peaks.level(*cache, track, level, 0, end, heard);
  }

  std::uint64_t generation() const { return peaks.table()->generation; }

  core::TrackId track;
  std::optional<audio::CacheDir> cache;
  std::uint64_t frames = 0;
  peaks::PublishedPeaks peaks;
};

std::vector<float> floats(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

TEST_F(PublishedPeaksTest, RefusesLevelsOutsideThePyramidAndUnknownTracks) {
  publish();
  for (std::uint32_t level : {0U, 7U, 17U, 64U}) {
    auto answer = ask(level, false);
    ASSERT_FALSE(answer.has_value()) << level;
    EXPECT_TRUE(answer.error().get_if<core::EngineError::InvalidRange>()) << level;
  }
  for (std::uint32_t level : {8U, 16U}) EXPECT_TRUE(ask(level, false).has_value()) << level;
  auto unknown = peaks.level(*cache, testing::imported_row("elsewhere", 1).id, 8, 0, 1, false);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().get_if<core::EngineError::UnknownTrack>());
}

TEST_F(PublishedPeaksTest, ServesOwnBinsWithATokenOfTheGeneration) {
  publish();
  auto own = ask(8, false);
  ASSERT_TRUE(own.has_value()) << own.error().message();
  EXPECT_EQ(own->served, PeaksServed::own);
  EXPECT_EQ(own->bytes.size(), 4u * 8u);
  EXPECT_EQ(own->token, 2 * generation());
  EXPECT_EQ(own->master, 1.0F);
  // A whole level is cut at its last bin: one second at 2^16 frames a bin.
  auto cut = ask(16, false, 100);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->bytes.size(), audio::PyramidHeader::pairs_at(frames, 16) * 8);

  // Every publish moves the token; clearing forgets every track.
  const auto before = own->token;
  publish();
  EXPECT_EQ(ask(8, false)->token, before + 2);
  peaks.clear();
  EXPECT_EQ(generation(), 0u);
  EXPECT_FALSE(ask(8, false).has_value());
}

TEST_F(PublishedPeaksTest, ATrackWithoutCacheAnswersEmptyOwnPeaks) {
  with_open([&](Open& open) {
    open.tracks.push_back(
        Track{testing::imported_row("importing", std::nullopt), {core::TrackState::Decoding{}}, nullptr, {}});
  });
  publish();
  auto answer = peaks.level(*cache, testing::imported_row("importing", std::nullopt).id, 8, 0, 10, true);
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(*answer, (core::PeaksAnswer{PeaksServed::own, {}, 1.0F, 2 * generation(), {}}));
}

TEST_F(PublishedPeaksTest, HeardRequestsWithoutAStudioResultAreServedOwn) {
  publish();
  auto answer = ask(8, true);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->served, PeaksServed::own);
  EXPECT_EQ(answer->token, 2 * generation());
  EXPECT_EQ(answer->master, 1.0F);
  // With a master gain the heard request carries it; an own one never does.
  publish(0.5F);
  EXPECT_EQ(ask(8, true)->master, 0.5F);
  EXPECT_EQ(ask(8, false)->master, 1.0F);
}

TEST_F(PublishedPeaksTest, HeardRequestsReadTheProcessedPyramid) {
  write_processed(kKey);
  add_result(kKey, true);
  publish(0.5F);
  auto heard = ask(8, true);
  ASSERT_TRUE(heard.has_value()) << heard.error().message();
  EXPECT_EQ(heard->served, PeaksServed::processed);
  EXPECT_EQ(heard->token, 2 * generation() + 1);
  EXPECT_EQ(heard->master, 0.5F);
  EXPECT_EQ(floats(heard->bytes).at(0), -0.25F);
  EXPECT_EQ(floats(heard->bytes).at(1), 0.75F);
  ASSERT_EQ(heard->gains.size(), 1u);
  EXPECT_FLOAT_EQ(heard->gains[0].gain, 1.9952623F);
  EXPECT_FALSE(heard->gains[0].participant.has_value());

  auto own = ask(8, false);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->served, PeaksServed::own);
  EXPECT_NE(floats(own->bytes).at(0), -0.25F);
  EXPECT_TRUE(own->gains.empty());
}

TEST_F(PublishedPeaksTest, AnUnreadableProcessedPyramidFallsBackForGood) {
  add_result(kKey);
  publish();
  // Published, but the file is gone: the first heard request falls back.
  auto first = ask(8, true);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->served, PeaksServed::own);
  EXPECT_EQ(first->token, 2 * generation());
  // The file coming back changes nothing for this heard side, not even across
  // a publish of the same result...
  write_processed(kKey);
  EXPECT_EQ(ask(9, true)->served, PeaksServed::own);
  publish();
  EXPECT_EQ(ask(8, true)->served, PeaksServed::own);
  // ...until a publish brings another result.
  write_processed(kOtherKey);
  add_result(kOtherKey);
  publish();
  EXPECT_EQ(ask(8, true)->served, PeaksServed::processed);
}

TEST_F(PublishedPeaksTest, PyramidsStayOpenAcrossPublishes) {
  write_processed(kKey);
  add_result(kKey);
  publish();
  ASSERT_EQ(ask(8, false)->served, PeaksServed::own);
  ASSERT_EQ(ask(8, true)->served, PeaksServed::processed);
  const auto table = peaks.table();
  publish();
  const auto next = peaks.table();
  EXPECT_EQ(next->entries[0].own, table->entries[0].own);
  EXPECT_EQ(next->entries[0].heard->treated(), table->entries[0].heard->treated());
  // Opened slots keep answering after their files are gone.
  std::filesystem::remove(cache->path(track, audio::CacheFile::PeakPyramid));
  std::filesystem::remove(cache->processed_pyramid_path(track, kKey));
  EXPECT_EQ(ask(8, false)->served, PeaksServed::own);
  EXPECT_EQ(ask(8, true)->served, PeaksServed::processed);
  // An unopened level of the own pyramid now fails with the reader's error.
  auto missing = ask(10, false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().get_if<core::EngineError::CacheUnreadable>());
}

}  // namespace
}  // namespace dravenil::session
