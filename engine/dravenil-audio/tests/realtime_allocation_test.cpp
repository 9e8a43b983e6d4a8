// The realtime fill allocates and frees nothing, while another thread keeps
// publishing new states: seeks, faded handovers, range loops, mix changes,
// preview limiting, retirement and ring filling.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "counting_allocator.h"
#include "dravenil-audio/transport/realtime_fill.h"
#include "playback_fixture.h"
#include "retirer.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;

TEST(RealtimeAllocation, TheCounterSeesAllocationsOnItsOwnThreadOnly) {
  start_counting();
  auto* p = new std::vector<int>(100);
  delete p;
  std::uint64_t elsewhere = 0;
  std::thread other([&] {
    elsewhere = counted_on_this_thread();
    delete new int(1);
  });
  other.join();
  EXPECT_GE(stop_counting(), 4U);
  EXPECT_EQ(elsewhere, 0U);
}

TEST(RealtimeAllocation, FillsAllocateNothingWhileStatesAreRepublished) {
  TempDir tmp;
  const PreviewSettings preview = PreviewSettings::make(48000, 3.0f, -2.0f).value();
  std::vector<TransportTrack> tracks;
  const core::ParticipantId anna{core::Uuid::random()};
  const core::ParticipantId ben{core::Uuid::random()};
  for (std::uint8_t t = 0; t < 3; ++t) {
    const core::TrackId id = track_id(static_cast<std::uint8_t>(t + 1));
    auto cache = cache_of(tmp, id, ramp_samples(96000, 0.00001f));
    std::vector<core::Lane> lanes;
    if (t == 0)
      lanes = {core::Lane{core::LaneId{anna, id},
                          {{core::Frames{0}, core::Frames{30000}, core::Frames{0}, core::Frames{480}}}},
               core::Lane{core::LaneId{ben, id},
                          {{core::Frames{30000}, core::Frames{96000}, core::Frames{480}, core::Frames{0}}}}};
    tracks.push_back(cache_track(cache, id, lanes));
  }
  const core::edl::Playlist edited =
      core::edl::Edl::make({core::Cut{core::Frames{20000}, core::Frames{26000}, core::Frames{480}},
                            core::Cut{core::Frames{50000}, core::Frames{51000}, core::Frames{240}}},
                           core::Frames{96000})
          .compile();
  auto plan = Plan::make(edited, 48000, tracks, false, preview);
  auto plain = Plan::make(edited, 48000, tracks, true);

  RenderHandle handle;
  handle.running = true;
  install_allocation_watch(&counting_watch());

  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> fills{0};
  std::uint64_t allocations = UINT64_MAX;
  std::uint64_t watched = 0;
  std::thread realtime([&] {
    std::vector<float> left(512), right(512);
    while (!stop.load()) {
      dravenil_rt_fill(reinterpret_cast<std::uint64_t>(&handle), left.data(), right.data(), 512);
      fills.fetch_add(1);
      std::this_thread::yield();
    }
    allocations = counted_on_this_thread();
    watched = watched_fills_on_this_thread();
  });

  Retirer<std::shared_ptr<PlaybackState>> retirer;
  std::mt19937 random(7);
  MixMap mix;
  for (int round = 0; round < 150; ++round) {
    const auto& source = (round % 3 == 2) ? plain : plan;
    const std::uint64_t landing = random() % 80000;
    std::optional<PlayRange> range;
    if (round % 5 == 4) range = PlayRange{landing, landing + 2000, 300};
    auto next = PlaybackState::make(source, landing, range, mix);
    fill_rings(*next, 24000);
    next->rolling = true;
    if (retirer.current() && round % 2 == 1) {
      const PlaybackState& old = **retirer.current();
      next->handover.from = &old;
      next->handover.from_played = old.played.load();
      next->handover.common = 4800;
      next->handover.pending = true;
      if (next->preview) next->preview->fade_on = true;
    }
    retirer.publish(handle, next);
    for (int step = 0; step < 4; ++step) {
      mix[core::LaneId{step % 2 ? anna : ben, track_id(1)}] =
          TrackMix{0.25f * static_cast<float>(step + 1), step == 3, round % 7 == 0};
      next->apply_mix(mix);
      if (range && step == 1) next->pend(PlayRange{100, 2500, 0});
      fill_rings(*next, 24000);
      if (step == 2 && round % 4 == 0) next->rolling = false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      next->rolling = true;
      retirer.sweep(handle);
    }
  }
  const std::uint64_t done = fills.load();
  stop = true;
  realtime.join();
  retirer.clear(handle);
  install_allocation_watch(nullptr);

  EXPECT_EQ(allocations, 0U);
  EXPECT_GT(done, 100U);
  EXPECT_GE(watched, done);  // every fill ran under the watch
  EXPECT_GT(handle.faded_handovers.load(), 0U);
  EXPECT_GT(handle.fills.load(), 100U);
}

}  // namespace
}  // namespace dravenil::audio
