// The studio commands on an open session: apply and its replay, job succession,
// the worker's calls into the current pass, cancel, measures and retirement.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "db/studio.h"
#include "db_fixture.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "processing/commands.h"
#include "processing/store.h"
#include "session/core.h"
#include "session/open.h"
#include "session_fixture.h"
#include "studio_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using processing::job::StudioOutcome;

const core::StudioSettings kOff{};
const core::StudioSettings kBoth{true, core::CleanupAmount::medium, true};

using dravenil::test::request;

// A pass that answers the worker from a script and records what it was given.
class ScriptedPass : public processing::Pass {
 public:
  explicit ScriptedPass(core::TrackId track) : track_(track) {}
  const core::TrackId& track() const override { return track_; }
  core::Result<processing::Pulled> pull() override {
    return processing::Pulled{
        processing::Pulled::TrackStart{core::SampleRate{48000}, 1, core::Frames{96000}, 4096, false}};
  }
  core::Result<void> push(processing::Block block) override {
    pushed.push_back(std::move(block));
    return {};
  }
  core::Result<void> finish(const processing::StudioPassReport& report) override {
    finished = report;
    return {};
  }
  core::Result<void> fail(core::StudioNativeFailure failure) override {
    failed = failure;
    return {};
  }

  std::vector<processing::Block> pushed;
  std::optional<processing::StudioPassReport> finished;
  std::optional<core::StudioNativeFailure> failed;

 private:
  core::TrackId track_;
};

class StudioCommands : public ::testing::Test {
 protected:
  Core& core() { return session->core(); }

  // Runs `body` on the open state under the core lock.
  template <class Body>
  auto with_open(Body&& body) {
    auto held = core().command();
    return body(*core().state(held));
  }

  void SetUp() override {
    const auto package = dir / "Interview.dravenil";
    make_package(package);
    auto open = open_state(package);
    ASSERT_TRUE(open.has_value());
    auto made = Core::make(package, true, false, kSessionId, std::move(*open));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    session = Session::make(std::move(*made));
    with_open([](Open& open) {
      open.studio_store.engine_identity = "voice-isolation 1";
      insert_studio_track(open.db.conn(), 1);
      insert_studio_track(open.db.conn(), 2);
    });
    // Processing that feeds the worker through a pass for track 1 until the job
    // is cancelled.
    core().studio().set_processing(
        [this](const std::shared_ptr<Core>&, processing::job::Work& work) -> core::Result<StudioOutcome> {
          auto pass = std::make_shared<ScriptedPass>(studio_track(1));
          passes.push_back(pass);
          work.install_pass(pass);
          started.fetch_add(1);
          while (!work.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return std::unexpected(EngineError::Cancelled{});
        });
  }

  void TearDown() override {
    if (!session) return;
    processing::retire(core());
    session->wait_for_jobs();
  }

  core::Result<processing::StudioJob> apply(std::uint8_t n, const core::StudioSettings& switches,
                                            std::uint64_t capacity = 1u << 30) {
    return processing::apply(core(), request(n), switches, capacity);
  }

  // Waits until the job's processing has installed its pass.
  void wait_started(int jobs) {
    for (int i = 0; i < 5000 && started.load() < jobs; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(started.load(), jobs);
  }

  std::vector<core::StudioRecord> records() {
    return with_open([](Open& open) { return open.studio_store.records; });
  }

  TempDir dir;
  std::shared_ptr<Session> session;
  std::atomic<int> started{0};
  std::vector<std::shared_ptr<ScriptedPass>> passes;
};

TEST_F(StudioCommands, ApplyReplaysByRequestIdAndSwitches) {
  auto first = apply(1, kCleanup);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ((*first)->generation(), 1u);
  wait_started(1);

  auto again = apply(1, kCleanup);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(core().studio().current(), *first);
  EXPECT_FALSE((*first)->is_cancelled());

  auto other = apply(1, kBoth);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), EngineError(EngineError::RequestIdReused{request(1)}));
  EXPECT_EQ(started.load(), 1);
}

TEST_F(StudioCommands, ApplyEndsTheRunningJobBeforeTheNextStarts) {
  auto first = apply(1, kCleanup);
  ASSERT_TRUE(first.has_value());
  wait_started(1);
  auto second = apply(2, kCleanup);
  ASSERT_TRUE(second.has_value());
  // Waited for: the first job has settled as stopped before the second began.
  auto outcome = (*first)->outcome();
  ASSERT_TRUE(outcome && outcome->has_value());
  EXPECT_TRUE(std::holds_alternative<StudioOutcome::Stopped>((*outcome)->value));
  EXPECT_EQ((*second)->generation(), (*first)->generation() + 1);
  EXPECT_NE((*second)->id(), (*first)->id());
  wait_started(2);

  // The old job's id no longer reaches a pass.
  auto stale = processing::pull(core(), (*first)->id(), studio_track(1));
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), EngineError(EngineError::Cancelled{}));
}

TEST_F(StudioCommands, SwitchesAreStoredAndEveryJobSeesThem) {
  auto job = apply(1, kBoth, 12345);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ((*job)->settings(), kBoth);
  with_open([](Open& open) {
    EXPECT_EQ(open.studio_store.switches, kBoth);
    EXPECT_EQ(open.studio_store.available_capacity, 12345u);
    EXPECT_EQ(*db::studio::settings(open.db.conn()), kBoth);
  });
  auto shown = processing::settings(core());
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->cleanup_on);
  EXPECT_TRUE(shown->levels_on);
  EXPECT_EQ(shown->generation, 1u);
  EXPECT_EQ(shown->job, (*job)->id());
  EXPECT_TRUE(shown->running);
}

TEST_F(StudioCommands, ProcessingWithoutAStudioEngineIsRefused) {
  with_open([](Open& open) { open.studio_store.engine_identity.reset(); });
  for (const auto& switches : {kCleanup, kLevels}) {
    auto refused = apply(1, switches);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), EngineError(EngineError::EngineUnavailable{
                                   core::Engine::apple, core::EngineUnavailableCode::unsupported_on_this_mac}));
  }
  EXPECT_FALSE(core().studio().current());
}

TEST_F(StudioCommands, BothSwitchesOffClearTheResultsWithoutAnEngine) {
  core().studio().set_processing(nullptr);
  with_open([](Open& open) {
    open.studio_store.engine_identity.reset();
    ASSERT_TRUE(processing::store::commit(open.studio_store, open.db, {effective_processed(1, 3)},
                                          core::StudioSettings{true, core::CleanupAmount::light, false}));
  });
  auto job = apply(1, core::StudioSettings{false, core::CleanupAmount::light, false});
  ASSERT_TRUE(job.has_value()) << job.error().message();
  auto outcome = (*job)->wait();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  EXPECT_TRUE(std::holds_alternative<StudioOutcome::Cleared>(outcome->value));
  EXPECT_TRUE(records().empty());
  with_open([](Open& open) {
    EXPECT_EQ(*db::studio::settings(open.db.conn()), (core::StudioSettings{false, core::CleanupAmount::light, false}));
    EXPECT_TRUE(open.studio_store.retired.empty());
  });
}

TEST_F(StudioCommands, LevelsWorkIsDroppedOnlyWhenItMustBeRedone) {
  struct Case {
    const char* name;
    core::StudioSettings before;
    core::StudioSettings after;
    bool dropped;
  };
  const std::vector<Case> cases{
      {"levels turned on", kCleanup, kBoth, true},
      {"amount changed under levels", kBoth, {true, core::CleanupAmount::light, true}, true},
      {"clean-up turned off under levels", kBoth, kLevels, true},
      {"only the capacity changed", kBoth, kBoth, false},
      {"levels turned off", kBoth, kCleanup, false},
  };
  std::uint8_t n = 1;
  for (const auto& c : cases) {
    with_open([&](Open& open) {
      ASSERT_TRUE(processing::store::commit(open.studio_store, open.db, {effective_processed(1, 3)}, c.before));
    });
    auto job = apply(n, c.after, 1000u + n);
    ++n;
    ASSERT_TRUE(job.has_value()) << c.name << ": " << job.error().message();
    EXPECT_EQ(records().empty(), c.dropped) << c.name;
  }
}

TEST_F(StudioCommands, WorkerCallsReachTheCurrentPass) {
  const core::JobId nobody = core::JobId::make();
  auto none = processing::pull(core(), nobody, studio_track(1));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), EngineError(EngineError::UnknownJob{}));

  auto job = apply(1, kCleanup);
  ASSERT_TRUE(job.has_value());
  wait_started(1);
  const core::JobId id = (*job)->id();
  EXPECT_EQ((*job)->worker_track(), studio_track(1));

  auto pulled = processing::pull(core(), id, studio_track(1));
  ASSERT_TRUE(pulled.has_value());
  EXPECT_TRUE(std::holds_alternative<processing::Pulled::TrackStart>(pulled->value));
  ASSERT_TRUE(processing::push(core(), id, studio_track(1), processing::Block{0, 2, {0.5F, -0.5F}}).has_value());
  const processing::StudioPassReport report{core::Frames{64}, "unit 3", "build 9"};
  ASSERT_TRUE(processing::finish(core(), id, studio_track(1), report).has_value());
  EXPECT_EQ(passes[0]->pushed.size(), 1u);
  EXPECT_EQ(passes[0]->finished, report);

  struct Case {
    core::JobId job;
    core::TrackId track;
    EngineError error;
  };
  const std::vector<Case> refused{
      {id, studio_track(2), EngineError::InvalidRange{}},
      {nobody, studio_track(1), EngineError::Cancelled{}},
  };
  for (const auto& c : refused) {
    auto answer = processing::push(core(), c.job, c.track, processing::Block{1, 1, {0.0F}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.error);
  }

  ASSERT_TRUE(processing::fail(core(), id, studio_track(1), core::StudioNativeFailure::FormatRefused));
  EXPECT_EQ(passes[0]->failed, core::StudioNativeFailure::FormatRefused);
  EXPECT_EQ((*job)->native_failure(), core::StudioNativeFailure::FormatRefused);
  EXPECT_EQ(processing::settings(core())->native_failure, core::StudioNativeFailure::FormatRefused);
}

TEST_F(StudioCommands, CancelActsOnlyOnItsGeneration) {
  auto job = apply(1, kCleanup);
  ASSERT_TRUE(job.has_value());
  wait_started(1);
  ASSERT_TRUE(processing::cancel(core(), 7).has_value());
  EXPECT_FALSE((*job)->is_cancelled());
  EXPECT_FALSE((*job)->outcome());

  ASSERT_TRUE(processing::cancel(core(), (*job)->generation()).has_value());
  auto outcome = (*job)->outcome();
  ASSERT_TRUE(outcome && outcome->has_value());
  EXPECT_TRUE(std::holds_alternative<StudioOutcome::Stopped>((*outcome)->value));
  for (const auto& [track, state] : (*job)->progress())
    EXPECT_TRUE(std::holds_alternative<core::StudioTrackState::Stopped>(state.value));
  auto pulled = processing::pull(core(), (*job)->id(), studio_track(1));
  ASSERT_FALSE(pulled.has_value());
  EXPECT_EQ(pulled.error(), EngineError(EngineError::Cancelled{}));
}

TEST_F(StudioCommands, MeasuresReplayAndOldRevisionsAreSupersededAtOnce) {
  const core::Destination spotify{core::DestinationKind::spotify};
  auto first = processing::measure(core(), request(1), spotify, processing::Channels::stereo, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE((*first)->is_superseded());
  EXPECT_EQ(core().studio().measure_in_progress(), *first);

  auto again = processing::measure(core(), request(1), spotify, processing::Channels::stereo, 0);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);

  struct Case {
    core::Destination destination;
    std::uint64_t revision;
  };
  for (const Case& c : {Case{spotify, 1}, Case{core::Destination::custom(-20), 0}}) {
    auto reused = processing::measure(core(), request(1), c.destination, processing::Channels::stereo, c.revision);
    ASSERT_FALSE(reused.has_value());
    EXPECT_EQ(reused.error(), EngineError(EngineError::RequestIdReused{request(1)}));
  }

  // A newer measure of the current revision takes the place of the first one.
  auto newer = processing::measure(core(), request(2), core::Destination::custom(-20), processing::Channels::stereo, 0);
  ASSERT_TRUE(newer.has_value());
  EXPECT_TRUE((*first)->is_superseded());
  EXPECT_TRUE((*first)->is_cancelled());
  EXPECT_EQ(core().studio().measure_in_progress(), *newer);

  auto old = processing::measure(core(), request(3), spotify, processing::Channels::stereo, 9);
  ASSERT_TRUE(old.has_value());
  EXPECT_TRUE((*old)->is_superseded());
  EXPECT_EQ(core().studio().measure_in_progress(), *newer);

  auto mono = processing::measure(core(), request(4), spotify, processing::Channels::mono, 0);
  ASSERT_FALSE(mono.has_value());
  EXPECT_EQ(mono.error(), EngineError(EngineError::InvalidRange{}));
  auto bad = processing::measure(core(), request(5), core::Destination::custom(-30), processing::Channels::stereo, 0);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), EngineError(EngineError::InvalidSetting{core::SettingName::custom_target}));
}

TEST_F(StudioCommands, RetirementEndsTheJobAndRefusesNewOnes) {
  auto job = apply(1, kCleanup);
  ASSERT_TRUE(job.has_value());
  wait_started(1);
  EXPECT_FALSE(processing::is_retired(core()));
  processing::retire(core());
  EXPECT_TRUE(processing::is_retired(core()));
  EXPECT_TRUE((*job)->outcome().has_value());
  EXPECT_FALSE(core().studio().current());

  auto refused = apply(2, kCleanup);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::UnknownSession{}));
  auto measured = processing::measure(core(), request(3), core::Destination{}, processing::Channels::stereo, 0);
  ASSERT_FALSE(measured.has_value());
  EXPECT_EQ(measured.error(), EngineError(EngineError::UnknownSession{}));
  auto started_job = with_open([&](Open& open) { return processing::start_job(core(), open, false); });
  ASSERT_FALSE(started_job.has_value());
}

TEST_F(StudioCommands, ExportCheckFollowsTheJobAndTheResults) {
  auto idle = processing::export_check(core());
  ASSERT_TRUE(idle.has_value());
  EXPECT_EQ(*idle, processing::ExportCheck{processing::ExportCheck::Ready{}});
  auto job = apply(1, kCleanup);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*processing::export_check(core()), processing::ExportCheck{processing::ExportCheck::Running{}});
}

}  // namespace
}  // namespace dravenil::session::testing
