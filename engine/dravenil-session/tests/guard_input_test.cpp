#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "db/transcription_operations.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/group_intent.h"
#include "dravenil-core/stored_enums.h"
#include "guarded_session_fixture.h"
#include "job_fixture.h"
#include "transcript/guard_input.h"
#include "transcript/staged_job.h"

namespace dravenil::session::testing {
namespace {

using transcript::guard_input::GuardInput;
using transcript::guard_input::ScannedGuard;
using transcript::job_table::JobState;
namespace guard_phase = transcript::job_table::guard;

class GuardInputTest : public GuardedSession {};

TEST_F(GuardInputTest, OneTrackProjectFreezesNoGuard) {
  // A second project with one track: ordinary transcription needs no guard.
  with_open([&](Open& state) { state.tracks.list().pop_back(); });
  auto guard = session->freeze_guard();
  ASSERT_TRUE(guard.has_value()) << guard.error().message();
  EXPECT_FALSE(guard->has_value());
}

TEST_F(GuardInputTest, FreezingNeedsEveryTrackReady) {
  with_open([&](Open& state) { state.tracks.find(b)->take_offline("gone"); });
  auto guard = session->freeze_guard();
  ASSERT_FALSE(guard.has_value());
  EXPECT_EQ(guard.error(), core::EngineError(core::EngineError::TrackNotReady{b}));
}

TEST_F(GuardInputTest, FrozenSourcesHoldTheTracksAsTheyWere) {
  const auto guard = freeze();
  ASSERT_TRUE(guard);
  EXPECT_EQ(guard->rate(), core::SampleRate{kGridRate});
  ASSERT_EQ(guard->sources().size(), 2U);
  EXPECT_EQ(guard->sources()[0].track, a);
  EXPECT_EQ(guard->sources()[1].track, b);
  EXPECT_EQ(guard->sources()[1].frames, core::Frames{kFrames});
  EXPECT_TRUE(guard->belongs_to(core()));
  EXPECT_TRUE(with_open([&](Open& state) { return guard->require_current(state); }).has_value());
}

TEST_F(GuardInputTest, RequireCurrentFindsEveryChangeSinceFreezing) {
  const auto guard = freeze();
  ASSERT_TRUE(guard);

  // A cache reopened over the same file is another cache: its track changed.
  const auto reopened = with_open([&](Open& state) {
    Track& track = *state.tracks.find(b);
    auto cache = audio::TrackCache::open_at(dir / "b.f32", b, kFrames);
    EXPECT_TRUE(cache.has_value());
    const auto frozen = track.cache;
    track.cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
    auto answer = guard->require_current(state);
    track.cache = frozen;
    return answer;
  });
  ASSERT_FALSE(reopened.has_value());
  EXPECT_EQ(reopened.error(), core::EngineError(core::EngineError::TrackNotReady{b}));

  // A track taken away changes the number of tracks.
  const auto removed = with_open([&](Open& state) {
    Track taken = std::move(state.tracks.list().back());
    state.tracks.list().pop_back();
    auto answer = guard->require_current(state);
    state.tracks.push_back(std::move(taken));
    return answer;
  });
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), core::EngineError(core::EngineError::InvalidRange{}));

  const auto other_rate = with_open([&](Open& state) {
    state.rate = core::SampleRate{kGridRate * 2};
    auto answer = guard->require_current(state);
    state.rate = core::SampleRate{kGridRate};
    return answer;
  });
  ASSERT_FALSE(other_rate.has_value());
  EXPECT_EQ(other_rate.error(), core::EngineError(core::EngineError::InvalidRange{}));

  EXPECT_TRUE(with_open([&](Open& state) { return guard->require_current(state); }).has_value());
}

TEST_F(GuardInputTest, AJobTakesOneInputOnly) {
  const ScannedGuard scan = scanned(freeze());
  const core::JobId job = register_job(a);
  auto first = scan.input(core(), job);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->source(), 0U);
  EXPECT_EQ(first->engine(), core::Engine::apple);
  EXPECT_FALSE(first->operation().has_value());
  EXPECT_EQ(core().shared().jobs()->get(job)->guard, guard_phase::bound);

  auto second = scan.input(core(), job);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), core::EngineError(core::EngineError::InvalidRange{}));
}

TEST_F(GuardInputTest, InputRefusesJobsAndSessionsItDoesNotServe) {
  const ScannedGuard scan = scanned(freeze());

  auto unknown = scan.input(core(), core::JobId::make());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), core::EngineError(core::EngineError::UnknownJob{}));

  // A job whose cache is not the frozen one reads other audio than the scan saw.
  const core::JobId stray = core::JobId::make();
  core().shared().jobs()->register_with(
      {"en-US", silent_cache(dir, a, kFrames), stray, a, kFrames, core::Engine::apple}, guard_phase::guarded);
  auto changed = scan.input(core(), stray);
  ASSERT_FALSE(changed.has_value());
  EXPECT_EQ(changed.error(), core::EngineError(core::EngineError::TrackNotReady{a}));

  const core::JobId cancelled = register_job(b);
  ASSERT_TRUE(core().shared().jobs()->cancel(cancelled).has_value());
  auto ended = scan.input(core(), cancelled);
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error(), core::EngineError(core::EngineError::Cancelled{}));

  const core::JobId job = register_job(b);
  core().closing.store(true);
  auto closing = scan.input(core(), job);
  core().closing.store(false);
  ASSERT_FALSE(closing.has_value());
  EXPECT_EQ(closing.error(), core::EngineError(core::EngineError::UnknownSession{}));
}

TEST_F(GuardInputTest, ReadsAreBoundedAndMuteOtherSpeakers) {
  const ScannedGuard scan = scanned(freeze());
  const core::JobId job = register_job(a);
  auto input = scan.input(core(), job);
  ASSERT_TRUE(input.has_value()) << input.error().message();
  ASSERT_EQ(input->length(), core::Frames{kFrames});

  struct Case {
    std::uint64_t start;
    std::uint64_t count;
    bool accepted;
  };
  const std::vector<Case> cases{
      {0, 10 * kGridRate, true},       // ten seconds, the most one read takes
      {0, 10 * kGridRate + 1, false},  // one frame more
      {kFrames - 100, 100, true},      // ends exactly at the input's end
      {kFrames - 100, 101, false},     // one frame past it
      {UINT64_MAX, 1, false},          // start + count overflows
  };
  for (const Case& c : cases) {
    auto samples = input->read(core(), c.start, c.count);
    EXPECT_EQ(samples.has_value(), c.accepted) << c.start << "+" << c.count;
    if (!c.accepted && !samples) {
      EXPECT_EQ(samples.error(), core::EngineError(core::EngineError::InvalidRange{}));
    }
    if (c.accepted && samples) {
      EXPECT_EQ(samples->size(), c.count);
    }
  }
  EXPECT_TRUE(std::holds_alternative<JobState::Running>(state_of(job).value));

  // Track b's turn (frames 400-800) is muted inside its ramps; a's own speech
  // and the quiet after stay as recorded.
  auto samples = input->read(core(), 0, kFrames - 200);
  ASSERT_TRUE(samples.has_value());
  EXPECT_FLOAT_EQ((*samples)[100], 0.5F);
  EXPECT_FLOAT_EQ((*samples)[600], 0.0F);
  EXPECT_FLOAT_EQ((*samples)[900], 0.5F);
}

TEST_F(GuardInputTest, WhisperInputLeavesOutTheForeignTurn) {
  const ScannedGuard scan = scanned(freeze());
  const core::JobId job = register_job(a, core::Engine::whisper);
  auto input = scan.input(core(), job);
  ASSERT_TRUE(input.has_value()) << input.error().message();
  EXPECT_EQ(input->engine(), core::Engine::whisper);
  EXPECT_LT(input->length(), core::Frames{kFrames});
  auto all = input->read(core(), 0, input->length().value);
  EXPECT_TRUE(all.has_value());
}

TEST_F(GuardInputTest, AppleReadChecksJobTrackAndEngine) {
  const ScannedGuard scan = scanned(freeze());
  const core::JobId apple = register_job(a);
  const core::JobId whisper = register_job(b, core::Engine::whisper);
  auto apple_input = scan.input(core(), apple);
  auto whisper_input = scan.input(core(), whisper);
  ASSERT_TRUE(apple_input.has_value() && whisper_input.has_value());

  EXPECT_TRUE(session->read_guarded_apple(*apple_input, apple, a, 0, 10).has_value());
  struct Case {
    const GuardInput* input;
    core::JobId job;
    core::TrackId track;
  };
  for (const Case& c :
       {Case{&*whisper_input, whisper, b}, Case{&*apple_input, whisper, a}, Case{&*apple_input, apple, b}}) {
    auto read = session->read_guarded_apple(*c.input, c.job, c.track, 0, 10);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), core::EngineError(core::EngineError::UnknownJob{}));
  }
}

TEST_F(GuardInputTest, AnUnreadableCacheTakesItsTrackOffline) {
  const ScannedGuard scan = scanned(freeze());
  const core::JobId job = register_job(a);
  auto input = scan.input(core(), job);
  ASSERT_TRUE(input.has_value());
  std::filesystem::resize_file(dir / "a.f32", 0);

  auto read = input->read(core(), 0, 100);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), core::EngineError(core::EngineError::CacheUnreadable{a}));
  EXPECT_FALSE(with_open([&](Open& state) { return state.tracks.find(a)->is_ready(); }));
}

class RecognitionStartTest : public GuardInputTest {
 protected:
  // An input of a group member, carrying the group's operation.
  GuardInput member_input(const core::JobId& job, const core::Uuid& operation) {
    auto made = scanned(freeze()).input(core(), job);
    EXPECT_TRUE(made.has_value());
    return GuardInput(made->recognition(), made->guard(), job, made->source(), operation, made->engine());
  }

  void store_operation(const core::Uuid& operation, const core::GroupState& state) {
    const core::GroupIntent intent{
        {core::OperationKind::run, core::Engine::apple, *core::Locale::make("en-US"), std::nullopt, false},
        {{a, std::nullopt}, {b, std::nullopt}},
        std::nullopt};
    with_open([&](Open& open_state) {
      auto inserted = db::transcription_operations::insert(open_state.db.conn(), operation, intent, state);
      ASSERT_TRUE(inserted.has_value()) << inserted.error().message;
    });
  }

  core::GroupState stored_state(const core::Uuid& operation) {
    return with_open([&](Open& state) {
      auto row = db::transcription_operations::read_ordered(state.db.conn(), operation);
      EXPECT_TRUE(row.has_value() && row->has_value());
      return (*row)->state;
    });
  }
};

TEST_F(RecognitionStartTest, InputWithoutOperationNeedsNoSession) {
  auto input = scanned(freeze()).input(core(), register_job(a));
  ASSERT_TRUE(input.has_value());
  ASSERT_TRUE(session->close().has_value());
  EXPECT_TRUE(input->recognition_started().has_value());
}

TEST_F(RecognitionStartTest, FirstMemberMovesTheOperationToRecognizing) {
  const core::Uuid operation = core::Uuid::random();
  store_operation(operation, core::GroupState{core::GroupState::Prepared{}});
  const GuardInput first = member_input(register_job(a), operation);
  const GuardInput second = member_input(register_job(b), operation);

  ASSERT_TRUE(first.recognition_started().has_value());
  EXPECT_EQ(stored_state(operation), core::GroupState{core::GroupState::Recognizing{}});
  // The second member finds the operation already recognising.
  ASSERT_TRUE(second.recognition_started().has_value());
  EXPECT_EQ(stored_state(operation), core::GroupState{core::GroupState::Recognizing{}});
}

TEST_F(RecognitionStartTest, AnOperationGoneOrFinishedEndsTheJob) {
  const core::Uuid missing = core::Uuid::random();
  const core::Uuid interrupted = core::Uuid::random();
  store_operation(interrupted, core::GroupState{core::GroupState::Interrupted{}});
  const core::JobId job_a = register_job(a);
  const core::JobId job_b = register_job(b);

  auto gone = member_input(job_a, missing).recognition_started();
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), core::EngineError(core::EngineError::JobEnded{job_a}));
  auto over = member_input(job_b, interrupted).recognition_started();
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), core::EngineError(core::EngineError::JobEnded{job_b}));
  EXPECT_EQ(stored_state(interrupted), core::GroupState{core::GroupState::Interrupted{}});
}

TEST_F(RecognitionStartTest, AClosingSessionRefusesAMembersStart) {
  const core::Uuid operation = core::Uuid::random();
  store_operation(operation, core::GroupState{core::GroupState::Prepared{}});
  const GuardInput input = member_input(register_job(a), operation);
  // Closing has begun: the operation is left as it is.
  core().closing.store(true);
  auto started = input.recognition_started();
  core().closing.store(false);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), core::EngineError(core::EngineError::UnknownSession{}));
  EXPECT_EQ(stored_state(operation), core::GroupState{core::GroupState::Prepared{}});
  // Once the session is gone its input answers the same.
  ASSERT_TRUE(session->close().has_value());
  session.reset();
  auto gone = input.recognition_started();
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), core::EngineError(core::EngineError::UnknownSession{}));
}

TEST_F(GuardInputTest, ReleasingAStagedJobCancelsItOnlyWhileLive) {
  const auto guard = freeze();
  const core::JobId staged = register_job(a);
  const core::JobId done = register_job(b);
  core().shared().jobs()->end_ready(done, core::TranscriptId::make());
  {
    transcript::store::StagedJob live_job(guard, staged);
    transcript::store::StagedJob ended_job(guard, done);
    transcript::store::StagedJob moved = std::move(live_job);
    EXPECT_TRUE(state_of(staged).is_live());
  }
  EXPECT_TRUE(std::holds_alternative<JobState::Cancelled>(state_of(staged).value));
  EXPECT_TRUE(std::holds_alternative<JobState::Ready>(state_of(done).value));
}

}  // namespace
}  // namespace dravenil::session::testing
