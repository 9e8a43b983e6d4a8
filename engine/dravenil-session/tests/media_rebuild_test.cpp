#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "build_hold.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-testing/ids.h"
#include "media/rebuild.h"
#include "open_session_fixture.h"
#include "session/bundle.h"

namespace dravenil::session {
namespace {

using testing::kPlenty;

using dravenil::test::request;

// A project with three imported, ready tracks.
class CacheRebuild : public testing::OpenSession {
 protected:
  void SetUp() override {
    OpenSession::SetUp();
    for (int i = 0; i < 3; ++i) {
      auto imported =
          session->import(request(i), wav(fmt::format("t{}.wav", i), 48000, 0.2, 1, 200.0 + 100 * i), kPlenty);
      ASSERT_TRUE(imported.has_value()) << imported.error().message();
      tracks.push_back(*imported);
    }
    session->wait_for_jobs();
  }

  media::Rebuild rebuild_of(int i, std::string message = "rebuilding") {
    return with_open([&](Open& open) {
      const Track& track = *open.tracks.find(tracks[i]);
      return media::Rebuild{package / "media" / track.row.media_file, std::move(message), std::nullopt, track.id(),
                            track.row.content_hash};
    });
  }

  // Drops a track's cache the way classification would find it: offline, queued.
  void lose_cache(int i) {
    ASSERT_TRUE(audio::CacheDir::in_bundle(package).remove_entry(tracks[i]).has_value());
    with_open([&](Open& open) {
      Track& track = *open.tracks.find(tracks[i]);
      track.cache.reset();
      track.state = {core::TrackState::Offline{"lost"}};
      track.rebuild = core::CacheRebuild::queued;
    });
  }

  std::pair<core::TrackState, core::CacheRebuild> standing(int i) {
    return with_open([&](Open& open) {
      const Track& track = *open.tracks.find(tracks[i]);
      return std::pair(track.state, track.rebuild);
    });
  }

  // The snapshot's standing of track `i`, as the user interface last saw it.
  std::pair<core::TrackState, core::CacheRebuild> shown(int i) {
    for (const auto& track : session->core().snapshot_now().tracks) {
      if (track.id == tracks[i]) return std::pair(track.state, track.cache_rebuild);
    }
    ADD_FAILURE() << "track " << i << " is not in the snapshot";
    return {};
  }

  bool has_cache(int i) const {
    return std::filesystem::exists(audio::CacheDir::in_bundle(package).path(tracks[i], audio::CacheFile::SidecarFile));
  }

  std::vector<core::TrackId> tracks;
};

const core::TrackState kReady{core::TrackState::Ready{}};

TEST_F(CacheRebuild, QueuedTracksAreRebuiltOneAfterAnotherAndTheWorkerEnds) {
  lose_cache(0);
  lose_cache(2);
  ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {rebuild_of(0), rebuild_of(2)}, {}).has_value());
  session->wait_for_jobs();
  EXPECT_EQ(standing(0), std::pair(kReady, core::CacheRebuild::not_rebuilding));
  EXPECT_EQ(standing(2), std::pair(kReady, core::CacheRebuild::not_rebuilding));
  with_open([](Open& open) {
    EXPECT_FALSE(open.imports.worker_running);
    EXPECT_TRUE(open.imports.rebuilds.empty());
    EXPECT_TRUE(open.imports.queue.empty());
  });

  // A later scheduling starts a new worker.
  lose_cache(1);
  ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {rebuild_of(1)}, {}).has_value());
  session->wait_for_jobs();
  EXPECT_EQ(standing(1), std::pair(kReady, core::CacheRebuild::not_rebuilding));
}

TEST_F(CacheRebuild, PriorityGoesFirstAndATrackIsQueuedOnce) {
  auto first = rebuild_of(0), second = rebuild_of(1), third = rebuild_of(2);
  with_open([&](Open& open) {
    // A running worker stands in, so that only the queue is seen to change.
    open.imports.worker_running = true;
    open.imports.rebuilds.emplace(tracks[2], std::make_shared<audio::BuildControl>());
    auto& core = session->core();
    ASSERT_TRUE(media::rebuild::schedule_rebuilds_in(core, open, {first}, {}).has_value());
    const std::vector<core::TrackId> priority{tracks[1]};
    ASSERT_TRUE(media::rebuild::schedule_rebuilds_in(core, open, {first, third, second, second}, priority).has_value());
    ASSERT_EQ(open.imports.queue.size(), 2u);
    EXPECT_EQ(open.imports.queue[0], second);
    EXPECT_EQ(open.imports.queue[1], first);

    // The queue dropped: its tracks stop being queued.
    open.tracks.find(tracks[0])->rebuild = core::CacheRebuild::queued;
    media::rebuild::stop(core, open);
    EXPECT_TRUE(open.imports.queue.empty());
    EXPECT_FALSE(open.imports.worker_running);
    EXPECT_EQ(open.tracks.find(tracks[0])->rebuild, core::CacheRebuild::not_rebuilding);
    open.imports.rebuilds.clear();
  });
}

TEST_F(CacheRebuild, AFailedRebuildLeavesTheTrackOfflineAndTheWorkerGoesOn) {
  lose_cache(0);
  lose_cache(1);
  // The first track's original turned into something no decoder reads.
  const auto broken = rebuild_of(0);
  std::ofstream(broken.media, std::ios::trunc) << "no longer audio";
  // A rebuild of a track removed before its turn is skipped.
  auto vanished = rebuild_of(2);
  vanished.track = core::TrackId::from_content_hash(core::ContentHash{});
  ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {broken, vanished, rebuild_of(1)}, {}).has_value());
  session->wait_for_jobs();

  const auto [state, rebuild] = standing(0);
  EXPECT_EQ(rebuild, core::CacheRebuild::failed);
  ASSERT_TRUE(std::holds_alternative<core::TrackState::Offline>(state.value));
  EXPECT_TRUE(std::get<core::TrackState::Offline>(state.value)
                  .reason.starts_with("the audio cache could not be rebuilt: cannot read media "));
  EXPECT_FALSE(
      std::filesystem::exists(audio::CacheDir::in_bundle(package).path(tracks[0], audio::CacheFile::SidecarFile)));
  EXPECT_EQ(standing(1), std::pair(kReady, core::CacheRebuild::not_rebuilding));
  EXPECT_EQ(session->progress(tracks[0]), (media::MediaProgress{media::MediaProgress::Done{state}}));
}

TEST_F(CacheRebuild, ATrackNeverDecodedThatFailsIsAbandonedAsAnImport) {
  lose_cache(0);
  const auto broken = rebuild_of(0);
  with_open([&](Open& open) { open.tracks.find(tracks[0])->row.decoded.reset(); });
  std::ofstream(broken.media, std::ios::trunc) << "no longer audio";
  ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {broken}, {}).has_value());
  session->wait_for_jobs();
  with_open([&](Open& open) { EXPECT_EQ(open.tracks.find(tracks[0]), nullptr); });
  EXPECT_FALSE(std::filesystem::exists(broken.media));
  auto progress = session->progress(tracks[0]);
  ASSERT_TRUE(progress.has_value());
  EXPECT_TRUE(std::holds_alternative<media::MediaProgress::Ended>(progress->value));
}

TEST_F(CacheRebuild, AClosingRegistryRefusesTheWorkerAndDropsTheQueue) {
  lose_cache(0);
  session->core().jobs().cancel_all();
  auto refused = media::rebuild::schedule_rebuilds(session->core(), {rebuild_of(0)}, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::Cancelled{}));
  EXPECT_EQ(standing(0).second, core::CacheRebuild::not_rebuilding);
  with_open([](Open& open) {
    EXPECT_TRUE(open.imports.queue.empty());
    EXPECT_FALSE(open.imports.worker_running);
  });
}

TEST_F(CacheRebuild, ASetOfflineTrackLosesItsCacheAndAFailedMark) {
  with_open([&](Open& open) {
    Track& track = *open.tracks.find(tracks[0]);
    track.rebuild = core::CacheRebuild::failed;
    media::rebuild::set_offline(open.tracks, tracks[0], "gone");
    EXPECT_EQ(track.state, (core::TrackState{core::TrackState::Offline{"gone"}}));
    EXPECT_FALSE(track.cache);
    EXPECT_EQ(track.rebuild, core::CacheRebuild::not_rebuilding);
    media::rebuild::set_offline(open.tracks, core::TrackId::from_content_hash(core::ContentHash{}), "x");
  });
}

TEST_F(CacheRebuild, ClosingDuringARebuildCancelsItAndBuildsNothingMore) {
  lose_cache(0);
  lose_cache(1);
  std::shared_ptr<audio::BuildControl> control;
  {
    testing::BuildHold hold(session->core(), "dravenil-rebuild");
    ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {rebuild_of(0), rebuild_of(1)}, {}).has_value());
    hold.wait_arrived();
    EXPECT_EQ(standing(0), std::pair(core::TrackState{core::TrackState::Decoding{}}, core::CacheRebuild::running));
    control = with_open([&](Open& open) { return open.imports.rebuilds.at(tracks[0]); });

    // Close waits for the worker; the worker goes on only once close has
    // cancelled it, so its build starts after the cancel.
    std::optional<core::Result<CloseReport>> closed;
    std::thread closer([&] { closed = session->close(); });
    while (!control->is_cancelled()) std::this_thread::yield();
    hold.release();
    closer.join();
    ASSERT_TRUE(closed.has_value());
    ASSERT_TRUE(closed->has_value()) << closed->error().message();
  }
  EXPECT_EQ(session->core().jobs().running(), 0u);
  // The running track shows the rebuild's message; the one still queued was
  // never started and is no longer queued.
  EXPECT_EQ(shown(0),
            std::pair(core::TrackState{core::TrackState::Offline{"rebuilding"}}, core::CacheRebuild::not_rebuilding));
  EXPECT_EQ(shown(1),
            std::pair(core::TrackState{core::TrackState::Offline{"lost"}}, core::CacheRebuild::not_rebuilding));
  EXPECT_FALSE(has_cache(0));
  EXPECT_FALSE(has_cache(1));
}

TEST_F(CacheRebuild, AWorkerThatThrowsStopsItsRebuildAndDropsTheQueue) {
  lose_cache(0);
  lose_cache(1);
  session->core().set_build_gate([](std::string_view job) {
    if (job == "dravenil-rebuild") throw std::runtime_error("worker fault");
  });
  ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {rebuild_of(0), rebuild_of(1)}, {}).has_value());
  session->wait_for_jobs();
  session->core().set_build_gate(nullptr);

  const core::TrackState stopped{
      core::TrackState::Offline{"the audio cache could not be rebuilt: the rebuild stopped"}};
  EXPECT_EQ(standing(0), std::pair(stopped, core::CacheRebuild::failed));
  EXPECT_EQ(standing(1),
            std::pair(core::TrackState{core::TrackState::Offline{"lost"}}, core::CacheRebuild::not_rebuilding));
  EXPECT_EQ(shown(0), std::pair(stopped, core::CacheRebuild::failed));
  with_open([](Open& open) {
    EXPECT_FALSE(open.imports.worker_running);
    EXPECT_TRUE(open.imports.rebuilds.empty());
    EXPECT_TRUE(open.imports.queue.empty());
  });

  // The session goes on: a later scheduling starts a new worker.
  ASSERT_TRUE(media::rebuild::schedule_rebuilds(session->core(), {rebuild_of(0), rebuild_of(1)}, {}).has_value());
  session->wait_for_jobs();
  EXPECT_EQ(standing(0), std::pair(kReady, core::CacheRebuild::not_rebuilding));
  EXPECT_EQ(standing(1), std::pair(kReady, core::CacheRebuild::not_rebuilding));
}

}  // namespace
}  // namespace dravenil::session
