#include "transcript/refresh_inputs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "new_open_fixture.h"
#include "session/open.h"
#include "track_rows.h"
#include "transcript/audio_key.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;
using core::SampleRate;

class RefreshInputs : public testing::NewOpen {
 protected:
  // A ready track with a cache of `frames` silent frames.
  Track ready(std::string_view content, std::uint64_t frames) {
    Track track{testing::imported_row(content, frames), core::TrackState{core::TrackState::Ready{}}, nullptr};
    const auto file = dir / (std::string(content) + ".f32");
    std::ofstream(file, std::ios::binary) << std::string(frames * 4, '\0');
    auto cache = audio::TrackCache::open_at(file, track.id(), frames);
    EXPECT_TRUE(cache.has_value());
    if (cache) track.cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
    return track;
  }
};

TEST_F(RefreshInputs, AbsentWithoutASessionRate) {
  open->tracks.push_back(ready("a", 100));
  EXPECT_FALSE(refresh::Inputs::of(*open).has_value());
}

TEST_F(RefreshInputs, UnsetDurationsTakeTheirDefaultsAtTheRate) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t natural_gap;
    std::uint64_t long_pause;
  };
  // 22050 × 0.15 = 3307.5 rounds away from zero.
  const Case cases[] = {{48000, 7200, 72000}, {44100, 6615, 66150}, {22050, 3308, 33075}};
  for (const auto& c : cases) {
    open->rate = SampleRate{c.rate};
    auto inputs = refresh::Inputs::of(*open);
    ASSERT_TRUE(inputs.has_value());
    EXPECT_EQ(inputs->natural_gap, Frames{c.natural_gap}) << c.rate;
    EXPECT_EQ(inputs->long_pause, Frames{c.long_pause}) << c.rate;
    EXPECT_EQ(inputs->rate, SampleRate{c.rate});
  }
}

TEST_F(RefreshInputs, StoredSettingsAreTakenAsTheyAre) {
  open->rate = SampleRate{48000};
  open->settings.natural_gap = Frames{1234};
  open->settings.long_pause = Frames{99999};
  open->settings.collapse_pauses = true;
  open->settings.discourse_fillers = true;
  auto inputs = refresh::Inputs::of(*open);
  ASSERT_TRUE(inputs.has_value());
  EXPECT_EQ(inputs->natural_gap, Frames{1234});
  EXPECT_EQ(inputs->long_pause, Frames{99999});
  EXPECT_TRUE(inputs->collapse_pauses);
  EXPECT_TRUE(inputs->discourse_fillers);
}

TEST_F(RefreshInputs, RecordedTrackCountsItsUsableFrames) {
  open->rate = SampleRate{48000};
  auto row = testing::recorded_row(0, 1000);
  row.decoded = db::TrackDecoded{Frames{5000}, false, false};
  open->tracks.push_back(Track{row, core::TrackState{}, nullptr});
  auto inputs = refresh::Inputs::of(*open);
  ASSERT_TRUE(inputs.has_value());
  EXPECT_EQ(inputs->session_len, Frames{1000});
  EXPECT_EQ(inputs->grid, core::FrameGrid::make(SampleRate{48000}, 1000));
}

TEST_F(RefreshInputs, TracksInOrderWithTheirAudioWhileReady) {
  open->rate = SampleRate{48000};
  open->tracks.push_back(ready("a", 4800));
  open->tracks.push_back(Track{testing::imported_row("b", 9600), core::TrackState{}, nullptr});
  Track offline = ready("c", 480);
  offline.take_offline("gone");
  open->tracks.push_back(offline);

  auto inputs = refresh::Inputs::of(*open);
  ASSERT_TRUE(inputs.has_value());
  ASSERT_EQ(inputs->tracks.size(), 3u);
  EXPECT_EQ(inputs->track_ids,
            (std::vector<core::TrackId>{open->tracks[0].id(), open->tracks[1].id(), open->tracks[2].id()}));
  EXPECT_EQ(inputs->caches[0], open->tracks[0].cache);
  EXPECT_EQ(inputs->tracks[0].cache, open->tracks[0].cache);
  EXPECT_EQ(inputs->caches[1], nullptr);
  EXPECT_EQ(inputs->caches[2], nullptr);
  EXPECT_EQ(inputs->tracks[2].state, open->tracks[2].state);
  EXPECT_EQ(inputs->tracks[1].content_hash, open->tracks[1].row.content_hash);
  EXPECT_EQ(inputs->session_len, Frames{9600});
  EXPECT_EQ(inputs->ready(), (std::vector<core::TrackId>{open->tracks[0].id()}));

  // The audio key names the readable tracks only, with the levels as given.
  const std::vector<std::optional<float>> levels{0.5F, std::nullopt, 0.25F};
  const auto key = project::AudioKey::of(*inputs, levels);
  EXPECT_EQ(key.tracks, inputs->ready());
  EXPECT_EQ(key.levels, levels);
  EXPECT_EQ(key.session_len, Frames{9600});
  EXPECT_EQ(key.rate, SampleRate{48000});

  // A track going offline changes the key; the same audio gives an equal one.
  EXPECT_EQ(project::AudioKey::of(*inputs, levels), key);
  open->tracks[0].take_offline("gone");
  EXPECT_NE(project::AudioKey::of(*refresh::Inputs::of(*open), levels), key);
  const std::vector<std::optional<float>> louder{0.75F, std::nullopt, 0.25F};
  EXPECT_NE(project::AudioKey::of(*inputs, louder), key);
}

}  // namespace
}  // namespace dravenil::session::transcript
