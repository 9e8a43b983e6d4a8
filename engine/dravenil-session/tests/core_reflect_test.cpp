#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-studio/cache_users.h"
#include "epoch_fixture.h"
#include "session/core.h"
#include "studio_fixture.h"

namespace dravenil::session {
namespace {

using core::Frames;

// A core over one ready track of 300 frames with words at [0, 50) and
// [150, 200); every reflect runs the transcript refresh.
class CoreReflect : public testing::EpochFixture {
 public:
  void SetUp() override {
    EpochFixture::SetUp();
    track = add_spoken_track();
  }

  void make_core() {
    auto made = Core::make(package(), true, false, testing::kSessionId, std::move(*open));
    open.reset();
    ASSERT_TRUE(made.has_value()) << made.error().message();
    core = *made;
  }

  // Reflects under the core lock; the number of transport loads it made.
  std::uint64_t reflect(bool force = false, const std::function<void(Open&)>& change = {}) {
    auto held = core->command();
    Open& state = *core->state(held);
    if (change) change(state);
    const std::uint64_t before = core->transport_loads.load();
    last = core->reflect_with(state, force, false);
    return core->transport_loads.load() - before;
  }

  core::TrackId track;
  std::shared_ptr<Core> core;
  core::SessionSnapshot last;
};

TEST_F(CoreReflect, PlaybackFollowsTheLanesOfThePublishedEpoch) {
  add_track("b", speech(300, {}));
  make_core();
  // Nothing was loaded yet, so the first reflect loads whatever it is told.
  EXPECT_EQ(reflect(), 1u);
  const auto view = core->shared().epoch();
  EXPECT_EQ(view->epoch, 1u);
  {
    auto held = core->command();
    EXPECT_EQ(core->state(held)->lanes_key, view->lane_key());
  }
  EXPECT_EQ(reflect(), 0u);
  // Lanes that changed reload playback without being asked to.
  EXPECT_EQ(reflect(false, [&](Open& state) { state.tracks.list().pop_back(); }), 1u);
  EXPECT_NE(core->shared().epoch()->lane_key(), view->lane_key());
  EXPECT_EQ(reflect(), 0u);
  EXPECT_EQ(last.derivation_epoch, core->shared().epoch()->epoch);
}

TEST_F(CoreReflect, ATrackWhoseAudioCannotBeReadGoesOfflineAndPlaybackReloads) {
  make_core();
  ASSERT_EQ(reflect(), 1u);
  // Membership reads the audio under a cut; the cache is gone by then.
  std::filesystem::resize_file(dir / "a.f32", 0);
  const auto loads = reflect(false, [&](Open& state) {
    ASSERT_TRUE(state.history
                    .record_cut(core::RequestId::make(), core::CutId::make(),
                                core::Cut{Frames{140}, Frames{210}, Frames{0}}, core::CutHint::exact)
                    .has_value());
  });
  EXPECT_EQ(loads, 1u);
  ASSERT_EQ(last.tracks.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::TrackState::Offline>(last.tracks[0].state.value));
}

TEST_F(CoreReflect, AnEffectiveProcessedCachePlaysWhileTheStudioIsOn) {
  core::StudioRecord record = testing::effective_processed(0, 7);
  record.track_id = track;
  open->studio_store.records = {record};
  open->studio_store.switches.levels_on = true;
  const audio::CacheDir cache = audio::CacheDir::in_bundle(package());
  std::filesystem::create_directories(cache.folder());
  const std::vector<float> processed(300, 0.25F);
  std::ofstream(cache.processed_path(track, record.key), std::ios::binary)
      .write(reinterpret_cast<const char*>(processed.data()), 300 * 4);
  make_core();
  const dravenil::studio::CacheId id{record.key, track};
  const auto& users = core->studio().cache_users();
  ASSERT_TRUE(users.has_value());

  EXPECT_EQ(reflect(), 1u);
  // The loaded plan keeps the processed cache in use.
  EXPECT_EQ(users->users(id), 1u);
  EXPECT_EQ(reflect(true, [](Open& state) { state.studio_store.switches.levels_on = false; }), 1u);
  EXPECT_EQ(users->users(id), 0u);

  // A processed cache that cannot be opened takes its track offline.
  std::filesystem::remove(cache.processed_path(track, record.key));
  EXPECT_EQ(reflect(true, [](Open& state) { state.studio_store.switches.levels_on = true; }), 1u);
  EXPECT_TRUE(std::holds_alternative<core::TrackState::Offline>(last.tracks[0].state.value));
}

}  // namespace
}  // namespace dravenil::session
