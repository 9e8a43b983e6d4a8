#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "build_hold.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/cache_validation.h"
#include "media/claim.h"
#include "media/import.h"
#include "open_session_fixture.h"

namespace dravenil::session {
namespace {

using media::MediaProgress;

core::RequestId request(const char* text) { return *core::RequestId::parse(text); }

const auto kFirst = request("11111111-1111-4111-8111-111111111111");
const auto kSecond = request("22222222-2222-4222-8222-222222222222");
const auto kThird = request("33333333-3333-4333-8333-333333333333");
using testing::kPlenty;

core::ContentHash hash_of_file(const std::filesystem::path& path) {
  return *core::ContentHash::from_hex(testing::file_digest(path));
}

class MediaImport : public testing::OpenSession {
 protected:
  MediaProgress settled_progress(const core::TrackId& track) {
    session->wait_for_jobs();
    auto progress = session->progress(track);
    EXPECT_TRUE(progress.has_value());
    return progress ? *progress : MediaProgress{MediaProgress::Running{0.0f}};
  }

  // The names in the cache folder that belong to `track`, finished or temporary.
  std::vector<std::string> cache_files_of(const core::TrackId& track) const {
    std::vector<std::string> names;
    const auto folder = audio::CacheDir::in_bundle(package).folder();
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find(track.to_string()) != std::string::npos) names.push_back(name);
    }
    return names;
  }
};

TEST_F(MediaImport, AFileBecomesAReadyTrackAtItsOwnRate) {
  const auto source = wav("Guest Mic.WAV", 44100, 0.5, 2);
  const auto hash = hash_of_file(source);

  auto track = session->import(kFirst, source, kPlenty);
  ASSERT_TRUE(track.has_value()) << track.error().message();
  EXPECT_EQ(*track, core::TrackId::from_content_hash(hash));
  EXPECT_EQ(settled_progress(*track), MediaProgress{MediaProgress::Done{{core::TrackState::Ready{}}}});

  // The copy sits under its content's name; the cache validates against the hash.
  EXPECT_EQ(media_files(), std::vector<std::string>{hash.to_string() + ".wav"});
  auto sidecar = audio::validate(audio::CacheDir::in_bundle(package), *track, hash);
  ASSERT_TRUE(sidecar.has_value());
  EXPECT_EQ(sidecar->session_rate, 44100u);
  EXPECT_EQ(sidecar->frames, 22050u);
  EXPECT_TRUE(sidecar->downmixed);
  EXPECT_FALSE(sidecar->resampled);

  with_open([&](Open& open) {
    EXPECT_EQ(open.rate, core::SampleRate{44100});
    ASSERT_EQ(open.tracks.size(), 1u);
    const Track& made = open.tracks[0];
    EXPECT_EQ(made.row.name, "Guest Mic");
    EXPECT_TRUE(made.cache);
    EXPECT_EQ(made.row.decoded, (db::TrackDecoded{core::Frames{22050}, false, true}));
    EXPECT_TRUE(open.imports.in_flight.empty());
    auto& conn = open.db.conn();
    EXPECT_EQ(testing::scalar(conn, "SELECT session_rate FROM session"), 44100);
    EXPECT_EQ(testing::scalar(conn, "SELECT natural_gap FROM session"), 6615);
    EXPECT_EQ(testing::scalar(conn, "SELECT long_pause FROM session"), 66150);
    EXPECT_EQ(testing::scalar(conn, "SELECT frames FROM tracks"), 22050);
    EXPECT_EQ(testing::text_value(conn, "SELECT track_id FROM import_requests"), track->to_string());
  });
}

TEST_F(MediaImport, RepeatsAndDuplicatesAnswerWithTheExistingTrack) {
  const auto source = wav("take.wav", 48000, 0.25);
  auto first = session->import(kFirst, source, kPlenty);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  session->wait_for_jobs();

  // The same request again copies nothing, even when the file has gone since.
  std::filesystem::remove(source);
  EXPECT_EQ(session->import(kFirst, source, kPlenty), first);

  // Other requests for the same content (a copy of the file) find the track.
  const auto again = wav("take-again.wav", 48000, 0.25);
  EXPECT_EQ(session->import(kSecond, again, kPlenty), first);
  session->wait_for_jobs();
  EXPECT_EQ(media_files().size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM tracks"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM import_requests"), 2);
  EXPECT_EQ(session->progress(*first), (MediaProgress{MediaProgress::Done{{core::TrackState::Ready{}}}}));
}

TEST_F(MediaImport, ASecondFileIsBuiltAtTheSessionRate) {
  auto first = session->import(kFirst, wav("a.wav", 48000, 0.25), kPlenty);
  ASSERT_TRUE(first.has_value());
  const auto other = wav("b.flac.wav", 44100, 0.5, 1, 220.0);
  auto second = session->import(kSecond, other, kPlenty);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(settled_progress(*second), (MediaProgress{MediaProgress::Done{{core::TrackState::Ready{}}}}));
  auto sidecar = audio::validate(audio::CacheDir::in_bundle(package), *second, hash_of_file(other));
  ASSERT_TRUE(sidecar.has_value());
  EXPECT_EQ(sidecar->session_rate, 48000u);
  EXPECT_EQ(sidecar->source_rate, 44100u);
  EXPECT_EQ(sidecar->frames, 24000u);
  EXPECT_TRUE(sidecar->resampled);
  with_open([&](Open& open) {
    EXPECT_EQ(open.rate, core::SampleRate{48000});
    ASSERT_EQ(open.tracks.size(), 2u);
    EXPECT_EQ(open.tracks[1].row.name, "b.flac");
    EXPECT_EQ(open.tracks[1].row.source_rate, core::SampleRate{44100});
  });
}

TEST_F(MediaImport, FilesTheDecodersRefuseLeaveTheProjectUnchanged) {
  const auto good = wav("good.wav", 48000, 0.5);
  const auto bytes = testing::file_bytes(good);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"notes.wav", "these are not the samples you are looking for"},
      {"empty.wav", ""},
      {"header-only.wav", bytes.substr(0, 44)},
      {"cut-header.wav", bytes.substr(0, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / c.name, std::ios::binary) << c.content;
    // Refused by the probe, or claimed and then abandoned when the build fails.
    auto answer = session->import(kFirst, dir / c.name, kPlenty);
    session->wait_for_jobs();
    std::optional<core::EngineError> failure;
    if (answer) {
      auto progress = session->progress(*answer);
      ASSERT_TRUE(progress.has_value());
      auto* ended = std::get_if<MediaProgress::Ended>(&progress->value);
      ASSERT_NE(ended, nullptr);
      failure = ended->error;
    } else {
      failure = answer.error();
    }
    EXPECT_TRUE(failure->is<core::EngineError::MediaUnreadable>() || failure->is<core::EngineError::IoError>())
        << failure->message();
  }
  auto missing = session->import(kFirst, dir / "absent.wav", kPlenty);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is<core::EngineError::IoError>()) << missing.error().message();

  session->wait_for_jobs();
  EXPECT_TRUE(media_files().empty());
  EXPECT_EQ(count("SELECT count(*) FROM tracks"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM import_requests"), 0);
  EXPECT_EQ(count("SELECT session_rate IS NULL FROM session"), 1);
  with_open([](Open& open) {
    EXPECT_TRUE(open.tracks.empty());
    EXPECT_FALSE(open.rate.has_value());
  });
  // The request id was not spent: the good file imports under it.
  EXPECT_TRUE(session->import(kFirst, good, kPlenty).has_value());
}

TEST_F(MediaImport, TooLittleSpaceStartsNothing) {
  const auto source = wav("take.wav", 48000, 0.25);
  const auto size = std::filesystem::file_size(source);
  const std::uint64_t need = media::import_need({48000, 12000, size}, std::nullopt);
  auto refused = session->import(kFirst, source, need + media::import_headroom - 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::InsufficientDiskSpace{
                                 need + media::import_headroom, need + media::import_headroom - 1}));
  session->wait_for_jobs();
  EXPECT_TRUE(media_files().empty());
  EXPECT_EQ(session->import(kFirst, source, need + media::import_headroom).has_value(), true);
}

TEST_F(MediaImport, ImportsInFlightCountAgainstTheSpace) {
  // 100 MB with a 1 GB cache, 3 GB reserved by other imports: 5.116 GB > 5 GB.
  const std::uint64_t GB = 1'000'000'000;
  const media::ImportProbe probe{48000, 250'000'000, 100'000'000};
  EXPECT_EQ(media::import_need(probe, std::nullopt), 100'000'000 + GB + 16'000'000);
  with_open([&](Open& open) {
    open.imports.in_flight.emplace(kThird,
                                   media::InFlight{std::make_shared<media::Ticket>(), nullptr, 3 * GB, std::nullopt});
    auto refused = media::start(session->core(), open, kFirst, dir / "x.wav", probe, 5 * GB, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::InsufficientDiskSpace{5'116'000'000, 5 * GB}));
    EXPECT_EQ(open.imports.in_flight.size(), 1u);
    open.imports.in_flight.clear();
  });
}

TEST(ImportNeed, CountsTheFileItsCacheAndThePyramid) {
  const struct {
    media::ImportProbe probe;
    std::optional<core::SampleRate> session_rate;
    std::uint64_t need;
  } cases[] = {
      // 441,000 frames at 44.1 kHz become 480,000 at 48 kHz: 1,920,000 cache bytes.
      {{44100, 441000, 10'000'000}, core::SampleRate{48000}, 11'950'720},
      // Without a session rate the cache is at the file's own rate.
      {{44100, 441000, 10'000'000}, std::nullopt, 10'000'000 + 1'764'000 + 28'224},
      // Unknown length: 24 bytes of cache per byte of file.
      {{48000, std::nullopt, 1000}, core::SampleRate{48000}, 1000 + 24000 + 384},
      // A converted count rounds up.
      {{3, 1, 0}, core::SampleRate{4}, 8 + 1},
      {{48000, UINT64_MAX, 0}, core::SampleRate{96000}, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(media::import_need(c.probe, c.session_rate), c.need);
}

TEST_F(MediaImport, ARequestIdOfAnotherCommandIsRefused) {
  with_open([](Open& open) {
    testing::exec(open.db.conn(),
                  "INSERT INTO requests VALUES ('11111111-1111-4111-8111-111111111111', 'settings', '{}')");
  });
  auto refused = session->import(kFirst, wav("take.wav", 48000, 0.25), kPlenty);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::RequestIdReused{kFirst}));
}

TEST_F(MediaImport, TheRequestIdOfAnEditCommandIsRefused) {
  ASSERT_TRUE(session->import(kFirst, wav("host.wav", 48000, 2.0), kPlenty).has_value());
  session->wait_for_jobs();
  const auto cut_request = core::RequestId::make();
  auto cut = session->cut(edits::CutCommand{cut_request, core::CutId::make(), core::Frames{24000}, core::Frames{48000},
                                            core::CutHint::exact, std::nullopt});
  ASSERT_TRUE(cut.has_value()) << cut.error().message();

  auto refused = session->import(cut_request, wav("guest.wav", 48000, 0.25), kPlenty);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::RequestIdReused{cut_request}));
}

TEST_F(MediaImport, UnknownTracksAndRequestsAnswerUnknownTrack) {
  const auto nobody = core::TrackId::from_content_hash(core::ContentHash{});
  const core::EngineError unknown = core::EngineError::UnknownTrack{};
  EXPECT_EQ(session->progress(nobody).error(), unknown);
  EXPECT_EQ(session->cancel_import(nobody).error(), unknown);
  EXPECT_EQ(session->cancel_import_request(kFirst).error(), unknown);
}

TEST_F(MediaImport, AnAbandonedImportLeavesNothingButItsFailure) {
  const auto source = wav("take.wav", 48000, 0.25);
  auto track = session->import(kFirst, source, kPlenty);
  ASSERT_TRUE(track.has_value());
  session->wait_for_jobs();
  const auto cache = audio::CacheDir::in_bundle(package);
  ASSERT_TRUE(std::filesystem::exists(cache.path(*track, audio::CacheFile::SidecarFile)));

  with_open([&](Open& open) {
    media::claim::abandon(session->core(), open, *track, core::EngineError::Cancelled{});
    EXPECT_TRUE(open.tracks.empty());
    EXPECT_FALSE(open.rate.has_value());
  });
  EXPECT_TRUE(media_files().empty());
  EXPECT_FALSE(std::filesystem::exists(cache.path(*track, audio::CacheFile::SidecarFile)));
  EXPECT_FALSE(std::filesystem::exists(cache.path(*track, audio::CacheFile::SampleFile)));
  EXPECT_EQ(count("SELECT count(*) FROM tracks"), 0);
  EXPECT_EQ(count("SELECT session_rate IS NULL FROM session"), 1);
  EXPECT_EQ(session->progress(*track), (MediaProgress{MediaProgress::Ended{core::EngineError::Cancelled{}}}));

  // Importing the content again claims the track afresh and forgets the failure.
  auto again = session->import(kSecond, source, kPlenty);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(settled_progress(*again), (MediaProgress{MediaProgress::Done{{core::TrackState::Ready{}}}}));
}

TEST_F(MediaImport, CancellingTheRequestWhileItCopiesEndsItCancelled) {
  // Long enough that the copy is still under way when the cancel arrives.
  const auto source = wav("long.wav", 48000, 120.0);
  std::optional<core::Result<core::TrackId>> answer;
  std::atomic<bool> answered{false};
  std::thread importer([&] {
    answer = session->import(kFirst, source, kPlenty);
    answered = true;
  });
  bool cancelled = false;
  while (!cancelled && !answered) {
    cancelled = session->cancel_import_request(kFirst).has_value();
    std::this_thread::yield();
  }
  importer.join();
  ASSERT_TRUE(cancelled);
  session->wait_for_jobs();
  ASSERT_TRUE(answer.has_value());
  if (answer->has_value()) {
    // The copy won the race; the build then saw the cancel.
    EXPECT_EQ(session->progress(**answer), (MediaProgress{MediaProgress::Ended{core::EngineError::Cancelled{}}}));
  } else {
    EXPECT_EQ(answer->error(), core::EngineError(core::EngineError::Cancelled{}));
  }
  EXPECT_TRUE(media_files().empty());
  EXPECT_EQ(count("SELECT count(*) FROM tracks"), 0);
  if (answer->has_value()) {
    EXPECT_EQ(cache_files_of(**answer), std::vector<std::string>{});
  }
}

// The import is held after its claim, just before it builds the cache, and
// cancelled there, by its track or by its request: what the claim made (the
// track row, the media file, the session rate) goes, and no cache file stays.
TEST_F(MediaImport, CancellingDuringTheBuildLeavesNoTrackFileOrCacheEntry) {
  const auto source = wav("take.wav", 48000, 0.25);
  struct Case {
    const char* name;
    core::RequestId request;
    bool by_request;
  };
  for (const Case& c : {Case{"by track", kFirst, false}, Case{"by request", kSecond, true}}) {
    SCOPED_TRACE(c.name);
    testing::BuildHold hold(session->core(), "dravenil-import");
    auto track = session->import(c.request, source, kPlenty);
    ASSERT_TRUE(track.has_value()) << track.error().message();
    hold.wait_arrived();
    EXPECT_EQ(count("SELECT count(*) FROM tracks"), 1);
    EXPECT_EQ(media_files().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<MediaProgress::Running>(session->progress(*track)->value));

    auto cancelled = c.by_request ? session->cancel_import_request(c.request) : session->cancel_import(*track);
    ASSERT_TRUE(cancelled.has_value()) << cancelled.error().message();
    hold.release();
    EXPECT_EQ(settled_progress(*track), (MediaProgress{MediaProgress::Ended{core::EngineError::Cancelled{}}}));
    EXPECT_TRUE(media_files().empty());
    EXPECT_EQ(cache_files_of(*track), std::vector<std::string>{});
    EXPECT_EQ(count("SELECT count(*) FROM tracks"), 0);
    EXPECT_EQ(count("SELECT session_rate IS NULL FROM session"), 1);
    with_open([](Open& open) {
      EXPECT_TRUE(open.tracks.empty());
      EXPECT_FALSE(open.rate.has_value());
      EXPECT_TRUE(open.imports.in_flight.empty());
    });
  }
}

}  // namespace
}  // namespace dravenil::session
