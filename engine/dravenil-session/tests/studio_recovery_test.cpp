// The studio store of a project being opened: which stored processed-cache
// records survive, what the table and the cache folder hold afterwards, and the
// balance between voices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "db/studio.h"
#include "db_fixture.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "dravenil-studio/cache_users.h"
#include "dravenil-studio/level.h"
#include "dravenil-studio/loudness_sidecar.h"
#include "processing/input.h"
#include "processing/recovery.h"
#include "project_fixture.h"
#include "session/tracks.h"
#include "studio_fixture.h"

namespace dravenil::session::testing {
namespace {

using core::StudioCacheState;
using core::StudioStage;
using processing::recovery::Lanes;

const std::string kIdentity = "unit-3/25A100";
const core::StudioSettings kBothLight{true, core::CleanupAmount::light, true};

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// 48000 frames of a quiet tone, as a decoded cache holds them.
std::string tone_bytes(double amplitude) {
  std::string bytes(48000 * 4, '\0');
  for (std::size_t i = 0; i < 48000; ++i) {
    const float sample = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48000.0));
    std::memcpy(bytes.data() + i * 4, &sample, 4);
  }
  return bytes;
}

class StudioRecovery : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    std::filesystem::create_directories(cache.folder());
    add_track(1, 0.1);
    add_track(2, 0.05);
    facts.studio_engine_identity = kIdentity;
    facts.available_capacity = 1'000'000;
  }

  void add_track(std::uint8_t fill, double amplitude) {
    insert_studio_track(conn(), fill);
    auto rows = db::TrackRow::load_all(conn());
    ASSERT_TRUE(rows.has_value());
    const db::TrackRow& row = rows->back();
    write_bytes(cache.path(row.id, audio::CacheFile::SampleFile), tone_bytes(amplitude));
    auto opened = audio::TrackCache::open(cache, row.id, 48000);
    ASSERT_TRUE(opened.has_value());
    tracks.push_back(Track{row, core::TrackState{core::TrackState::Ready{}},
                           std::make_shared<const audio::TrackCache>(std::move(*opened))});
  }

  processing::store::Input input(std::size_t index) const {
    return *processing::store::Input::of(tracks[index], core::SampleRate{48000});
  }

  core::ContentHash key_of(std::size_t index, const core::StudioSettings& switches, StudioStage stage,
                           std::optional<core::ContentHash> balance = std::nullopt) const {
    return *input(index).key(switches, stage, balance, std::nullopt, kIdentity);
  }

  // A record of track `index` whose cache files are in the folder and match the track.
  core::StudioRecord cached(std::size_t index, const core::ContentHash& key, StudioStage stage, StudioCacheState state,
                            std::optional<core::ContentHash> balance = std::nullopt) {
    const auto sidecar = input(index).sidecar();
    const auto samples = cache.processed_path(sidecar.track_id, key);
    write_bytes(samples, std::string(sidecar.frames * 4, '\0'));
    auto json = samples;
    json.replace_extension("json");
    write_bytes(json, audio::sidecar::to_bytes(sidecar));
    write_bytes(cache.processed_pyramid_path(sidecar.track_id, key), "pyramid");
    core::StudioRecord record;
    record.key = key;
    record.track_id = sidecar.track_id;
    record.stage = stage;
    record.state = state;
    record.engine_identity = kIdentity;
    record.job_generation = 3;
    record.balance_id = balance;
    return record;
  }

  bool files_of(const core::StudioRecord& record) const {
    return std::filesystem::exists(cache.processed_path(record.track_id, record.key));
  }

  void store(const core::StudioSettings& switches, const std::vector<core::StudioRecord>& records) {
    ASSERT_TRUE(db::studio::write_settings(conn(), switches).has_value());
    ASSERT_TRUE(db::studio::write_records(conn(), records).has_value());
  }

  std::vector<core::StudioRecord> table() {
    auto list = db::studio::records(conn());
    EXPECT_TRUE(list.has_value());
    return list.value_or(std::vector<core::StudioRecord>{});
  }

  core::Result<processing::store::Store> load(const Lanes& lanes = {}) {
    auto rows = DRAVENIL_TRY(processing::recovery::read_rows(conn()));
    return processing::recovery::load(dir.path(), *db, std::move(rows), tracks, core::SampleRate{48000}, facts, lanes);
  }

  const audio::CacheDir cache = audio::CacheDir::in_bundle(dir.path());
  Tracks tracks;
  OpenFacts facts;
};

TEST_F(StudioRecovery, CurrentRecordsStayAndStaleOnesGoWithTheirFiles) {
  const auto effective =
      cached(0, key_of(0, kCleanup, StudioStage::processed), StudioStage::processed, StudioCacheState::effective);
  const auto pending =
      cached(1, key_of(1, kCleanup, StudioStage::processed), StudioStage::processed, StudioCacheState::pending);
  // Made with the other amount: its key no longer matches.
  const auto stale = cached(1, key_of(1, kBothLight, StudioStage::processed, filled_hash(9)), StudioStage::processed,
                            StudioCacheState::effective);
  // A cleaned intermediate only serves levels.
  const auto cleaned =
      cached(0, key_of(0, kCleanup, StudioStage::cleaned), StudioStage::cleaned, StudioCacheState::effective);
  store(kCleanup, {effective, pending, stale, cleaned});

  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->records, table());
  EXPECT_EQ(table().size(), 2u);
  EXPECT_NE(std::ranges::find(loaded->records, effective), loaded->records.end());
  EXPECT_NE(std::ranges::find(loaded->records, pending), loaded->records.end());
  EXPECT_TRUE(files_of(effective));
  EXPECT_TRUE(files_of(pending));
  EXPECT_FALSE(files_of(stale));
  EXPECT_FALSE(files_of(cleaned));
  EXPECT_EQ(loaded->switches, kCleanup);
  EXPECT_EQ(loaded->engine_identity, kIdentity);
  EXPECT_EQ(loaded->available_capacity, 1'000'000u);
  EXPECT_EQ(loaded->balance_id, std::nullopt);
}

TEST_F(StudioRecovery, RecordsWhoseFilesDoNotMatchAreDropped) {
  struct Case {
    const char* name;
    void (*spoil)(const std::filesystem::path& samples);
  };
  const std::vector<Case> cases{
      {"short samples", [](const std::filesystem::path& samples) { write_bytes(samples, "abcd"); }},
      {"missing sidecar",
       [](const std::filesystem::path& samples) {
         auto json = samples;
         std::filesystem::remove(json.replace_extension("json"));
       }},
      {"damaged sidecar",
       [](const std::filesystem::path& samples) {
         auto json = samples;
         write_bytes(json.replace_extension("json"), "{\"format_version\":1");
       }},
      {"sidecar of another track state",
       [](const std::filesystem::path& samples) {
         auto json = samples;
         json.replace_extension("json");
         std::ifstream in(json);
         std::string text((std::istreambuf_iterator<char>(in)), {});
         const auto at = text.find("\"resampled\": false");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, 18, "\"resampled\": true");
         write_bytes(json, text);
       }},
  };
  for (const Case& c : cases) {
    const auto record =
        cached(0, key_of(0, kCleanup, StudioStage::processed), StudioStage::processed, StudioCacheState::effective);
    c.spoil(cache.processed_path(record.track_id, record.key));
    store(kCleanup, {record});
    auto loaded = load();
    ASSERT_TRUE(loaded.has_value()) << c.name << ": " << loaded.error().message();
    EXPECT_TRUE(loaded->records.empty()) << c.name;
    EXPECT_TRUE(table().empty()) << c.name;
    EXPECT_FALSE(files_of(record)) << c.name;
  }
}

TEST_F(StudioRecovery, TheOrphanSweepDeletesOnlyProcessedFilesNoRecordNames) {
  const auto kept =
      cached(0, key_of(0, kCleanup, StudioStage::processed), StudioStage::processed, StudioCacheState::effective);
  store(kCleanup, {kept});
  const auto orphan_pyramid = cache.folder() / (tracks[1].id().to_string() + "." + std::string(64, 'A') + ".pyr");
  const auto odd_shape = cache.folder() / ("not-a-uuid." + std::string(64, 'a') + ".f32");
  const auto short_key = cache.folder() / (tracks[1].id().to_string() + ".abc.json");
  const auto decoded = cache.path(tracks[1].id(), audio::CacheFile::SampleFile);
  for (const auto& file : {orphan_pyramid, odd_shape, short_key}) write_bytes(file, "x");

  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_FALSE(std::filesystem::exists(orphan_pyramid));
  for (const auto& file : {odd_shape, short_key, decoded}) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(files_of(kept));
}

TEST_F(StudioRecovery, FilesStillReadByAnEarlierSessionAreKept) {
  const auto held = cached(1, filled_hash(0x44), StudioStage::processed, StudioCacheState::effective);
  const auto users = dravenil::studio::CacheUsers::for_cache(cache.folder());
  const dravenil::studio::User reader = users.acquire(dravenil::studio::CacheId{held.key, held.track_id});
  ASSERT_EQ(users.retire_record(cache, held), false);
  store(kCleanup, {});

  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->retired, std::vector{held});
  EXPECT_TRUE(files_of(held));
}

TEST_F(StudioRecovery, DatalessRecordsAreDropped) {
  const auto record =
      cached(0, key_of(0, kCleanup, StudioStage::processed), StudioStage::processed, StudioCacheState::effective);
  store(kCleanup, {record});
  facts.dataless.insert(std::filesystem::path("cache.nosync") /
                        cache.processed_path(record.track_id, record.key).filename());
  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(loaded->records.empty());
  EXPECT_TRUE(table().empty());
}

TEST_F(StudioRecovery, NoStudioEngineFailsTheOpen) {
  facts.studio_engine_identity.reset();
  EXPECT_EQ(load(), std::unexpected(core::EngineError{core::EngineError::EngineUnavailable{
                        core::Engine::apple, core::EngineUnavailableCode::unsupported_on_this_mac}}));
}

TEST_F(StudioRecovery, LevelsKeepTheirBalanceWhenEveryVoiceIsCurrent) {
  // The balance of the two voices as the open measures it from their own audio.
  std::vector<dravenil::studio::BalanceInput> voices;
  for (std::size_t i = 0; i < 2; ++i) {
    auto analysed = dravenil::studio::level::Analyser::make(48000);
    const std::string bytes = tone_bytes(i == 0 ? 0.1 : 0.05);
    std::vector<float> samples(48000);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    ASSERT_TRUE(analysed->push(samples).has_value());
    auto measured = std::move(*analysed).finish();
    voices.push_back(
        {tracks[i].id(), key_of(i, kLevels, StudioStage::cleaned), measured->integrated_lufs, std::nullopt});
  }
  const auto balance = *dravenil::studio::BalanceId::of(voices);
  const auto first = cached(0, key_of(0, kLevels, StudioStage::processed, balance), StudioStage::processed,
                            StudioCacheState::effective, balance);
  const auto second = cached(1, key_of(1, kLevels, StudioStage::processed, balance), StudioStage::processed,
                             StudioCacheState::effective, balance);
  store(kLevels, {first, second});
  const Lanes lanes{filled_hash(0x5e), {}};

  auto loaded = load(lanes);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->records, table());
  EXPECT_EQ(loaded->records.size(), 2u);
  for (const auto& record : {first, second})
    EXPECT_NE(std::ranges::find(loaded->records, record), loaded->records.end());
  EXPECT_EQ(loaded->balance_id, balance);
  EXPECT_EQ(loaded->lanes_identity, lanes.id);
  ASSERT_EQ(loaded->balance_inputs.size(), 2u);
  EXPECT_NEAR(*loaded->balance_inputs[0].integrated_lufs, *voices[0].integrated_lufs, 1e-9);

  // The measurement was stored beside the decoded cache and is read back next time.
  const auto sidecar = dravenil::studio::loudness::path(cache.folder(), input(0).sidecar(), voices[0].source);
  EXPECT_TRUE(std::filesystem::exists(sidecar));
  auto again = load(lanes);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->balance_id, balance);
}

TEST_F(StudioRecovery, WithoutACleanedResultNoBalanceIsComputed) {
  const auto effective = cached(0, key_of(0, kBothLight, StudioStage::processed, filled_hash(3)),
                                StudioStage::processed, StudioCacheState::effective, filled_hash(3));
  store(kBothLight, {effective});
  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->balance_id, std::nullopt);
  EXPECT_TRUE(loaded->records.empty());
  EXPECT_TRUE(loaded->balance_inputs.empty());
}

TEST_F(StudioRecovery, ChangedLanesKeepTheLastLevelsResultUntilItIsRebuilt) {
  const auto balance = filled_hash(0x3b);
  const auto first = cached(0, filled_hash(0x61), StudioStage::processed, StudioCacheState::effective, balance);
  const auto second = cached(1, filled_hash(0x62), StudioStage::processed, StudioCacheState::effective, balance);
  store(kLevels, {first, second});
  core::TrackLanes split{tracks[0].id(),
                         {core::Lane{core::LaneId::whole_track(tracks[0].id()), {}},
                          core::Lane{core::LaneId{core::ParticipantId::make(), tracks[0].id()}, {}}}};
  const Lanes lanes{filled_hash(0x5e), {split}};

  auto loaded = load(lanes);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->records, table());
  EXPECT_EQ(loaded->records.size(), 2u);
  for (const auto& record : {first, second})
    EXPECT_NE(std::ranges::find(loaded->records, record), loaded->records.end());
  EXPECT_EQ(loaded->balance_id, balance);
  EXPECT_EQ(loaded->lanes_identity, std::nullopt);
  EXPECT_TRUE(files_of(first));

  // One of them made by another engine: nothing of the stale result stays.
  auto foreign = second;
  foreign.engine_identity = "unit-2/24A100";
  store(kLevels, {first, foreign});
  auto dropped = load(lanes);
  ASSERT_TRUE(dropped.has_value());
  EXPECT_TRUE(dropped->records.empty());
  EXPECT_FALSE(files_of(first));
}

TEST_F(StudioRecovery, AProjectWithoutTracksReadsItsSwitches) {
  tracks = Tracks();
  store(kBothLight, {});
  auto loaded = load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_TRUE(loaded->records.empty());
  EXPECT_TRUE(loaded->balance_inputs.empty());
  EXPECT_EQ(loaded->balance_id, std::nullopt);
  EXPECT_EQ(loaded->switches, kBothLight);
}

}  // namespace
}  // namespace dravenil::session::testing

namespace dravenil::session::testing {
namespace {

TEST(StudioTemporaryCaches, AreClearedAtOpenAndAFailureNamesTheCacheFolder) {
  TempDir dir;
  const auto cache = audio::CacheDir::in_bundle(dir.path()).folder();
  std::filesystem::create_directories(cache / "tmp" / std::string(64, 'c'));
  write_bytes(cache / "tmp" / std::string(64, 'c') / "samples.f32", "x");
  ASSERT_TRUE(processing::recovery::clear_temporary(dir.path()).has_value());
  EXPECT_TRUE(std::filesystem::is_empty(cache / "tmp"));

  std::filesystem::remove_all(cache / "tmp");
  write_bytes(cache / "tmp", "not a folder");
  auto failed = processing::recovery::clear_temporary(dir.path());
  ASSERT_FALSE(failed.has_value());
  const auto* io = std::get_if<core::EngineError::IoError>(&failed.error().kind);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, cache.string());
}

}  // namespace
}  // namespace dravenil::session::testing
