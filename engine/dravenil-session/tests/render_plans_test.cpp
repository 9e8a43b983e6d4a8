#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "db/requests.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/export/export_snapshot.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "processing/commands.h"
#include "render/render_inputs.h"
#include "render_fixture.h"
#include "session/core.h"
#include "studio_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using core::EngineError;
using core::Frames;
using dravenil::test::cut_id;
using dravenil::test::request;
using testing::kPlanFrames;
using testing::kPlanRate;
using testing::PlanTrack;
using testing::write_floats;

class RenderPlans : public testing::RenderFixture {};

TEST_F(RenderPlans, AHeldPlanKeepsTheProgrammeItWasCompiledFrom) {
  auto inputs = session->render_inputs();
  ASSERT_TRUE(inputs.has_value()) << inputs.error().message();
  EXPECT_EQ((*inputs)->length, Frames{kPlanFrames});
  EXPECT_EQ((*inputs)->rate, core::SampleRate{kPlanRate});
  ASSERT_EQ((*inputs)->tracks.size(), 2u);
  EXPECT_EQ((*inputs)->tracks[0].track, track_at(0));
  EXPECT_FALSE((*inputs)->tracks[0].processed);
  EXPECT_EQ((*inputs)->playlist.output_length, Frames{kPlanFrames});
  const core::PlanBasis basis = (*inputs)->snapshot->basis;

  // The measure job holds the inputs from its own thread once it measured them.
  std::optional<core::Result<core::PlanId>> id;
  ASSERT_TRUE(session
                  ->spawn_job("dravenil-measure", std::make_shared<audio::BuildControl>(),
                              [&, measured = *inputs](jobs::JobScope scope) { id = scope.core->hold_plan(measured); })
                  .has_value());
  session->wait_for_jobs();
  ASSERT_TRUE(id.has_value() && id->has_value());
  const core::PlanId plan_id = **id;

  // An edit made while the export runs changes the project, not the plan.
  ASSERT_TRUE(cut(1, 1, 2 * kPlanRate, 3 * kPlanRate).has_value());
  auto held = session->plan(plan_id);
  ASSERT_TRUE(held.has_value()) << held.error().message();
  EXPECT_EQ(held->get(), inputs->get());
  EXPECT_EQ((*held)->playlist.output_length, Frames{kPlanFrames});
  EXPECT_EQ((*held)->snapshot->timeline->output_length(), Frames{kPlanFrames});
  EXPECT_EQ((*held)->snapshot->basis, basis);
  auto companion = session->companion_snapshot(plan_id, basis);
  ASSERT_TRUE(companion.has_value()) << companion.error().message();
  EXPECT_EQ(companion->get(), (*inputs)->snapshot.get());

  // A new compile sees the edit.
  auto fresh = session->render_inputs();
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ((*fresh)->playlist.output_length, Frames{kPlanFrames - kPlanRate});
  EXPECT_NE((*fresh)->snapshot->basis, basis);
  auto stale = session->companion_snapshot(plan_id, (*fresh)->snapshot->basis);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), EngineError(EngineError::PlanBasisMismatch{}));

  // Releasing drops the session's share only: the job's inputs stay whole.
  ASSERT_TRUE(session->release_plan(plan_id).has_value());
  auto gone = session->plan(plan_id);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), EngineError(EngineError::UnknownPlan{}));
  EXPECT_EQ((*held)->tracks.size(), 2u);
}

TEST_F(RenderPlans, ATimelinePlanHoldsNoAudioAndReplaysItsRequest) {
  auto timeline = session->compile_timeline_within(request(20));
  ASSERT_TRUE(timeline.has_value()) << timeline.error().message();

  auto no_audio = session->plan(timeline->plan);
  ASSERT_FALSE(no_audio.has_value());
  EXPECT_EQ(no_audio.error(), EngineError(EngineError::PlanHasNoAudio{}));
  EXPECT_TRUE(session->companion_snapshot(timeline->plan, timeline->basis).has_value());

  ASSERT_TRUE(session->release_plan(timeline->plan).has_value());
  auto twice = session->release_plan(timeline->plan);
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), EngineError(EngineError::UnknownPlan{}));

  // The same request answers the same plan and basis, released or not, even
  // after an edit moved the project on.
  ASSERT_TRUE(cut(1, 1, 2 * kPlanRate, 3 * kPlanRate).has_value());
  auto again = session->compile_timeline_within(request(20));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *timeline);
}

TEST_F(RenderPlans, ATimelineRequestIdOfAnotherCommandIsRefused) {
  ASSERT_TRUE(cut(1, 1, 2 * kPlanRate, 3 * kPlanRate).has_value());
  with_open([](Open& open) {
    auto tx = open.db.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::requests::insert_request_json(*tx, request(2), "restore", "{}").has_value());
    ASSERT_TRUE(tx->commit().has_value());
  });
  for (std::uint8_t used : {1, 2}) {
    auto refused = session->compile_timeline_within(request(used));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), EngineError(EngineError::RequestIdReused{request(used)}));
  }
  EXPECT_TRUE(with_open([](Open& open) { return open.plans.held.empty(); }));
}

TEST_F(RenderPlans, ATimelineNeedsLengthsWhileRenderInputsNeedCaches) {
  start({PlanTrack{"host"}, PlanTrack{"guest", false}});
  const core::TrackId rebuilding = track_at(1);
  EXPECT_TRUE(session->compile_timeline_within(request(30)).has_value());
  auto inputs = session->render_inputs();
  ASSERT_FALSE(inputs.has_value());
  EXPECT_EQ(inputs.error(), EngineError(EngineError::TrackNotReady{rebuilding}));

  start({PlanTrack{"host"}, PlanTrack{"guest", false, false}});
  auto unknown = session->compile_timeline_within(request(31));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), EngineError(EngineError::TrackNotReady{track_at(1)}));
}

TEST_F(RenderPlans, NothingCompilesWithoutARate) {
  start({}, false);
  auto inputs = session->render_inputs();
  ASSERT_FALSE(inputs.has_value());
  EXPECT_EQ(inputs.error(), EngineError(EngineError::InvalidRange{}));
  auto timeline = session->compile_timeline_within(request(40));
  ASSERT_FALSE(timeline.has_value());
  EXPECT_EQ(timeline.error(), EngineError(EngineError::InvalidRange{}));
}

TEST_F(RenderPlans, TheStudioDecidesWhichCacheIsRendered) {
  const core::TrackId host = track_at(0);
  const core::TrackId guest = track_at(1);
  // Processing on, and only the host has an effective result.
  with_open([&](Open& open) {
    open.studio_store.switches = testing::kCleanup;
    core::StudioRecord record =
        testing::studio_record(1, core::StudioStage::processed, core::StudioCacheState::effective, 9);
    record.track_id = host;
    open.studio_store.records = {record};
  });
  auto refused = session->render_inputs();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            EngineError(EngineError::RenderFailed{"track " + guest.to_string() +
                                                  " has no Studio cache matching the requested settings and "
                                                  "balance: MissingResult"}));

  with_open([&](Open& open) {
    core::StudioRecord record =
        testing::studio_record(2, core::StudioStage::processed, core::StudioCacheState::effective, 10);
    record.track_id = guest;
    open.studio_store.records.push_back(record);
  });
  // The host's processed file exists, the guest's does not: the guest's open
  // failure ends the compile and no partial list is kept.
  const audio::CacheDir cache = audio::CacheDir::in_bundle(package);
  std::filesystem::create_directories(cache.processed_path(host, testing::filled_hash(9)).parent_path());
  write_floats(cache.processed_path(host, testing::filled_hash(9)), kPlanFrames, 0.5f);
  auto unreadable = session->render_inputs();
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error(), EngineError(EngineError::CacheUnreadable{guest}));

  write_floats(cache.processed_path(guest, testing::filled_hash(10)), kPlanFrames, 0.5f);
  auto inputs = session->render_inputs();
  ASSERT_TRUE(inputs.has_value()) << inputs.error().message();
  for (const auto& track : (*inputs)->tracks) {
    EXPECT_TRUE(track.processed);
    ASSERT_TRUE(track.user.has_value());
    EXPECT_EQ(track.user->id().track, track.track);
    float sample = 0.0f;
    ASSERT_TRUE(track.cache->read_into(0, std::span(&sample, 1), kPlanFrames).has_value());
    EXPECT_EQ(sample, 0.5f);
  }
}

TEST_F(RenderPlans, ARunningStudioJobMakesTheExportWait) {
  core().studio().set_processing(
      [](const std::shared_ptr<Core>&, processing::job::Work& work) -> core::Result<processing::job::StudioOutcome> {
        while (!work.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::unexpected(EngineError::Cancelled{});
      });
  with_open([](Open& open) { open.studio_store.engine_identity = "voice-isolation 1"; });
  auto applied = processing::apply(core(), request(50), testing::kCleanup, 1u << 30);
  ASSERT_TRUE(applied.has_value()) << applied.error().message();
  auto busy = session->render_inputs();
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error(), EngineError(EngineError::SessionBusy{}));
}

TEST_F(RenderPlans, ClosedSessionsHoldNothing) {
  auto inputs = session->render_inputs();
  ASSERT_TRUE(inputs.has_value());
  std::shared_ptr<Core> shared = session->shared_core();
  ASSERT_TRUE(session->close().has_value());
  std::weak_ptr<const render::RenderInputs> watched = *inputs;
  auto refused = shared->hold_plan(std::move(*inputs));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::UnknownSession{}));
  EXPECT_TRUE(watched.expired());
  for (auto failed : {session->render_inputs().error(), session->plan(core::PlanId::make()).error(),
                      session->compile_timeline_within(request(60)).error()}) {
    EXPECT_EQ(failed, EngineError(EngineError::UnknownSession{}));
  }
  session.reset();
}

}  // namespace
}  // namespace dravenil::session
