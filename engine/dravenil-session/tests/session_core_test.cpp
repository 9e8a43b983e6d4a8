#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "db_fixture.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/json.h"
#include "dravenil-session/session/session.h"
#include "session/command.h"
#include "session/core.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using testing::kSessionId;
using transcript::RequestKind;

const core::RequestId kFirst = *core::RequestId::parse("10000000-0000-4000-8000-000000000001");

// The stored result of the test command.
struct Named {
  std::string name;
  friend bool operator==(const Named&, const Named&) = default;
};

void to_json(core::json::Value& out, const Named& named) {
  core::json::ObjectWriter w(out);
  w.field("name", named.name);
}

core::json::Result<Named> from_json(const core::json::Node& node, std::type_identity<Named>) {
  core::json::ObjectReader r(node, "Named");
  auto name = r.get<std::string>("name");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Named{*name};
}

class SessionCore : public ::testing::Test {
 protected:
  void SetUp() override {
    start(false, [](Open&) {});
  }

  template <class Prepare>
  void start(bool ubiquitous, Prepare&& prepare) {
    session.reset();
    package = dir / ("p" + std::to_string(++made) + ".dravenil");
    testing::make_package(package);
    auto open = testing::open_state(package);
    ASSERT_TRUE(open.has_value());
    prepare(*open);
    auto core = Core::make(package, true, ubiquitous, kSessionId, std::move(*open));
    ASSERT_TRUE(core.has_value()) << core.error().message();
    session = Session::make(std::move(*core));
  }

  Core& core() { return session->core(); }

  // A command that renames the title and stores the new name as its result.
  core::Result<Answer<Named>> rename(const core::RequestId& id, RequestKind kind, std::string name,
                                     bool* ran = nullptr) {
    return run_stored<Named>(core(), id, kind, [&](LockedCore& locked) -> core::Result<Named> {
      if (ran) *ran = true;
      const Named result{name};
      auto committed = commit_with_result(locked->db, id, kind, result, [&](db::Transaction& tx) {
        auto update = db::Statement::prepare(tx.conn(), "UPDATE session SET title = ?1 WHERE singleton = 1");
        if (!update) return std::expected<void, db::SqlError>(std::unexpected(update.error()));
        update->bind(1, name);
        return update->run();
      });
      if (!committed) return std::unexpected(std::move(committed.error()));
      locked->title = name;
      return result;
    });
  }

  std::int64_t requests_stored() {
    auto held = core().command();
    return testing::scalar(core().state(held)->db.conn(), "SELECT count(*) FROM requests");
  }

  testing::TempDir dir;
  int made = 0;
  std::filesystem::path package;
  std::shared_ptr<Session> session;
};

TEST_F(SessionCore, ANewSessionShowsAnEmptyProject) {
  auto snap = session->snapshot();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->session_id, kSessionId);
  EXPECT_EQ(snap->title, "Interview");
  EXPECT_EQ(snap->session_rate, core::SampleRate{0});
  EXPECT_EQ(snap->session_len, core::Frames{0});
  EXPECT_TRUE(snap->tracks.empty());
  EXPECT_TRUE(snap->warnings.empty());
  EXPECT_EQ(snap->settings.natural_gap, core::Frames{0});
  EXPECT_EQ(snap->settings.long_pause, core::Frames{0});
  EXPECT_EQ(core().peaks().table()->generation, 1u);
}

TEST_F(SessionCore, SnapshotShowsRateDefaultsTracksAndWarnings) {
  start(true, [](Open& open) {
    open.rate = core::SampleRate{48000};
    Track both{testing::imported_row("Ann", 96000, true, true), {core::TrackState::Ready{}}, nullptr, {}};
    open.tracks.push_back(std::move(both));
    open.tracks.push_back(Track{testing::recorded_row(0, 120000), {core::TrackState::Ready{}}, nullptr, {}});
  });
  auto snap = session->snapshot();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->session_len, core::Frames{120000});
  EXPECT_EQ(snap->out_len, core::Frames{120000});
  EXPECT_EQ(snap->settings.natural_gap, core::Frames{7200});
  EXPECT_EQ(snap->settings.long_pause, core::Frames{72000});
  ASSERT_EQ(snap->tracks.size(), 2u);
  ASSERT_EQ(snap->warnings.size(), 3u);
  EXPECT_EQ(snap->warnings[0].code, core::WarningCode::SyncedFolder);
  EXPECT_EQ(snap->warnings[1].code, core::WarningCode::ResampledOnImport);
  EXPECT_EQ(snap->warnings[2].code, core::WarningCode::DownmixedOnImport);
}

TEST_F(SessionCore, SnapshotDoesNotWaitForTheCoreLock) {
  auto held = core().command();
  auto read = std::async(std::launch::async, [&] { return session->snapshot(); });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(read.get().has_value());
}

TEST_F(SessionCore, ACommandStoresItsResultAndReflects) {
  auto answer = rename(kFirst, RequestKind::settings, "Second take");
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(answer->outcome, Named{"Second take"});
  EXPECT_EQ(answer->snapshot.title, "Second take");
  EXPECT_EQ(session->snapshot()->title, "Second take");
  EXPECT_EQ(requests_stored(), 1);
}

TEST_F(SessionCore, ARepeatedRequestReplaysItsFirstResult) {
  ASSERT_TRUE(rename(kFirst, RequestKind::settings, "Second take").has_value());
  bool ran = false;
  auto again = rename(kFirst, RequestKind::settings, "Third take", &ran);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_FALSE(ran);
  EXPECT_EQ(again->outcome, Named{"Second take"});
  EXPECT_EQ(again->snapshot.title, "Second take");
  EXPECT_EQ(requests_stored(), 1);

  auto other = rename(kFirst, RequestKind::participant, "Fourth take", &ran);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), core::EngineError(core::EngineError::RequestIdReused{kFirst}));
  EXPECT_FALSE(ran);
}

TEST_F(SessionCore, AFailedCommandChangesNothing) {
  auto failed = run_stored<Named>(core(), kFirst, RequestKind::settings, [](LockedCore&) -> core::Result<Named> {
    return std::unexpected(core::EngineError::InvalidRange{});
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().is<core::EngineError::InvalidRange>());
  EXPECT_EQ(requests_stored(), 0);
  // The id is still free.
  EXPECT_TRUE(rename(kFirst, RequestKind::settings, "Later").has_value());
}

TEST_F(SessionCore, LockHoldCountsEveryHoldOfALockedCoreOnce) {
  const auto holds = [&] { return core().lock_hold.holds.load(); };
  const auto before = holds();
  ASSERT_TRUE(rename(kFirst, RequestKind::settings, "Second take").has_value());
  EXPECT_EQ(holds(), before + 1);

  // A hold let go for planning and taken again counts as two; moving the
  // LockedCore (as every Result does) counts nothing.
  const auto nanoseconds = core().lock_hold.nanoseconds.load();
  {
    auto locked = core().lock();
    ASSERT_TRUE(locked.has_value());
    LockedCore moved = std::move(*locked);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    moved.unlock();
    ASSERT_TRUE(moved.relock().has_value());
  }
  EXPECT_EQ(holds(), before + 3);
  EXPECT_GE(core().lock_hold.nanoseconds.load() - nanoseconds, 2'000'000U);
}

TEST_F(SessionCore, TakeOfflineMarksOnlyAReadyTrack) {
  start(false, [](Open& open) {
    open.rate = core::SampleRate{48000};
    open.tracks.push_back(Track{testing::imported_row("a", 100), {core::TrackState::Ready{}}, nullptr, {}});
    open.tracks.push_back(Track{testing::imported_row("b", 100), {core::TrackState::Decoding{}}, nullptr, {}});
  });
  auto locked = core().enter();
  ASSERT_TRUE(locked.has_value());
  const auto a = (*locked)->tracks[0].id();
  const auto b = (*locked)->tracks[1].id();
  core().take_offline(locked->open(), a);
  core().take_offline(locked->open(), b);
  EXPECT_EQ((*locked)->tracks[0].state,
            (core::TrackState{core::TrackState::Offline{"cache of track " + a.to_string() + " is unreadable"}}));
  EXPECT_TRUE(std::holds_alternative<core::TrackState::Decoding>((*locked)->tracks[1].state.value));
}

TEST_F(SessionCore, CheckpointReplaysRefusesAndWaitsForTracks) {
  ASSERT_TRUE(rename(kFirst, RequestKind::cut_tokens, "Batch").has_value());
  start(false, [](Open& open) {
    open.tracks.push_back(Track{testing::imported_row("a", 100), {core::TrackState::Ready{}}, nullptr, {}});
    open.tracks.push_back(Track{testing::imported_row("b", 100), {core::TrackState::Decoding{}}, nullptr, {}});
  });
  ASSERT_TRUE(rename(kFirst, RequestKind::cut_tokens, "Batch").has_value());
  auto locked = core().enter();
  ASSERT_TRUE(locked.has_value());

  auto replay = core().checkpoint(locked->open(), RequestKind::cut_tokens, kFirst);
  ASSERT_TRUE(replay.has_value());
  EXPECT_TRUE(std::holds_alternative<db::requests::RequestRow>(*replay));

  auto other = core().checkpoint(locked->open(), RequestKind::clean_up, kFirst);
  ASSERT_FALSE(other.has_value());
  EXPECT_TRUE(other.error().is<core::EngineError::RequestIdReused>());

  const auto fresh = *core::RequestId::parse("10000000-0000-4000-8000-000000000002");
  auto waiting = core().checkpoint(locked->open(), RequestKind::cut_tokens, fresh);
  ASSERT_FALSE(waiting.has_value());
  EXPECT_EQ(waiting.error(), core::EngineError(core::EngineError::TrackNotReady{(*locked)->tracks[1].id()}));
}

TEST_F(SessionCore, CloseEndsEveryCommandAndFreesThePackage) {
  EXPECT_TRUE(session->is_open());
  auto report = session->close();
  ASSERT_TRUE(report.has_value()) << report.error().message();
  EXPECT_FALSE(report->already_closed);
  EXPECT_FALSE(session->is_open());

  auto snap = session->snapshot();
  ASSERT_FALSE(snap.has_value());
  EXPECT_TRUE(snap.error().is<core::EngineError::UnknownSession>());
  auto command = rename(kFirst, RequestKind::settings, "Late");
  ASSERT_FALSE(command.has_value());
  EXPECT_TRUE(command.error().is<core::EngineError::UnknownSession>());
  EXPECT_TRUE(core().release()->released());
  EXPECT_EQ(core().peaks().table()->generation, 0u);

  auto again = session->close();
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->already_closed);

  EXPECT_TRUE(SessionLock::acquire(Bundle::at(package).lock_file()).has_value());
}

TEST_F(SessionCore, CloseCancelsAndJoinsJobs) {
  session->wait_for_jobs();  // none: returns at once
  auto control = std::make_shared<audio::BuildControl>();
  core().jobs().register_control(control);
  std::atomic<bool> saw_cancel{false};
  ASSERT_TRUE(core()
                  .jobs()
                  .spawn("dravenil-test",
                         [control, &saw_cancel] {
                           while (!control->is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           saw_cancel = true;
                         })
                  .has_value());
  // A transcription job holding its track's reader, and a speaker detection.
  const auto samples = dir / "a.f32";
  std::ofstream(samples, std::ios::binary) << std::string(16, '\0');
  const core::TrackId track = testing::imported_row("a", 4).id;
  auto cache = audio::TrackCache::open_at(samples, track, 4);
  ASSERT_TRUE(cache.has_value());
  const core::JobId job = core::JobId::make();
  core().shared().jobs()->register_with(
      transcript::job_table::NewJob{"en-US", std::make_shared<const audio::TrackCache>(std::move(*cache)), job, track,
                                    4},
      transcript::job_table::guard::ordinary);
  const core::JobId detection = core::JobId::make();
  transcript::speakers::DetectionJob detecting;
  detecting.track = track;
  core().shared().detection()->register_job(detection, std::move(detecting));

  ASSERT_TRUE(session->close().has_value());
  EXPECT_TRUE(saw_cancel.load());
  EXPECT_EQ(core().jobs().running(), 0u);
  {
    auto jobs = core().shared().jobs();
    ASSERT_NE(jobs->get(job), nullptr);
    EXPECT_EQ(jobs->get(job)->cache, nullptr);
    EXPECT_TRUE(jobs->get(job)->control->is_cancelled());
  }
  const auto ended = core().shared().detection()->live(detection);
  ASSERT_FALSE(ended.has_value());
  EXPECT_TRUE(ended.error().is<core::EngineError::Cancelled>());

  auto refused = core().schedule_transcript_rebuild();
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<core::EngineError::Cancelled>());
}

TEST_F(SessionCore, TheTranscriptRebuildRunsAsAJob) {
  ASSERT_TRUE(core().schedule_transcript_rebuild().has_value());
  session->wait_for_jobs();
  EXPECT_EQ(core().jobs().running(), 0u);
}

}  // namespace
}  // namespace dravenil::session
