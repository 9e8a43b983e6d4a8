#include "retirer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dravenil-audio/transport/realtime_fill.h"
#include "playback_fixture.h"
#include "transport/playback_state.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using State = std::shared_ptr<PlaybackState>;

class RetirerTest : public ::testing::Test {
 protected:
  RenderHandle handle;
  Retirer<State> retirer;
  std::shared_ptr<const Plan> plan = Plan::make(whole(48000), 48000, {}, false);

  State state() { return PlaybackState::make(plan, 0, std::nullopt, {}); }
  void fill() {
    std::vector<float> left(8), right(8);
    rt::fill(handle, left.data(), right.data(), 8);
  }
};

TEST_F(RetirerTest, ARetiredStateLivesUntilTwoFurtherFillsBegan) {
  handle.running = true;
  retirer.publish(handle, state());
  fill();
  std::weak_ptr<PlaybackState> first = *retirer.current();
  retirer.publish(handle, state());  // first retired at stamp 1
  EXPECT_EQ(handle.published.load(), retirer.current()->get());
  EXPECT_EQ(retirer.retired(), 1U);

  fill();  // fills = 2 = s + 1: the fill that took the new state may still hold the old one
  retirer.sweep(handle);
  EXPECT_FALSE(first.expired());
  fill();  // fills = 3 = s + 2
  retirer.sweep(handle);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(retirer.retired(), 0U);
}

TEST_F(RetirerTest, WithTheOutputStoppedASweepFreesEverything) {
  handle.running = true;
  std::vector<std::weak_ptr<PlaybackState>> olds;
  for (int i = 0; i < 5; ++i) {
    retirer.publish(handle, state());
    olds.push_back(*retirer.current());
  }
  EXPECT_EQ(retirer.retired(), 4U);
  handle.running = false;
  retirer.sweep(handle);
  EXPECT_EQ(retirer.retired(), 0U);
  for (std::size_t i = 0; i + 1 < olds.size(); ++i) EXPECT_TRUE(olds[i].expired());
  EXPECT_FALSE(olds.back().expired());
}

TEST_F(RetirerTest, AFullRetireListIsEmptiedOnceAndCounted) {
  EXPECT_EQ(retirer.overflows(), 0U);
  handle.running = true;
  retirer.publish(handle, state());
  std::weak_ptr<PlaybackState> oldest = *retirer.current();
  for (std::size_t i = 0; i < Retirer<State>::limit; ++i) retirer.publish(handle, state());
  EXPECT_EQ(retirer.retired(), Retirer<State>::limit);
  EXPECT_FALSE(oldest.expired());

  retirer.publish(handle, state());
  EXPECT_EQ(retirer.overflows(), 1U);
  EXPECT_TRUE(oldest.expired());
  EXPECT_EQ(retirer.retired(), 1U);
  EXPECT_TRUE(handle.running.load());
  EXPECT_EQ(handle.in_use.load(), nullptr);
}

TEST_F(RetirerTest, FillsAreSilentBeforePublishingAfterStoppingAndAfterClearing) {
  auto silent = [&] {
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    const std::uint64_t n = rt::fill(handle, left.data(), right.data(), 64);
    return n == 64 && left == std::vector<float>(64, 0.0f) && right == left;
  };
  handle.running = true;
  EXPECT_TRUE(silent());  // nothing published

  State s = state();
  s->rolling = true;
  retirer.publish(handle, s);
  handle.running = false;
  EXPECT_TRUE(silent());  // output stopped
  handle.running = true;

  std::weak_ptr<PlaybackState> current = s;
  s.reset();
  retirer.clear(handle);
  EXPECT_TRUE(current.expired());
  EXPECT_EQ(handle.published.load(), nullptr);
  EXPECT_FALSE(handle.running.load());
  handle.running = true;
  EXPECT_TRUE(silent());
}

}  // namespace
}  // namespace dravenil::audio
