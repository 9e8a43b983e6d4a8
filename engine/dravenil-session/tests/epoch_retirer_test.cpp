#include "transcript/epoch/retirer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "transcript/epoch/epoch_view.h"

namespace dravenil::session::transcript::epoch {
namespace {

// Records the thread that frees it.
struct Marked {
  explicit Marked(std::shared_ptr<std::thread::id> freed_on) : freed_on(std::move(freed_on)) {}
  ~Marked() { *freed_on = std::this_thread::get_id(); }
  std::shared_ptr<std::thread::id> freed_on;
};

TEST(Retirer, FreesOffTheCallingThreadByTheDrainAndAgainAfterIt) {
  Retirer retirer;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::shared_ptr<std::thread::id>> marks;
    std::vector<std::weak_ptr<const Marked>> retired;
    for (int i = 0; i < 3; ++i) {
      marks.push_back(std::make_shared<std::thread::id>());
      auto last = std::make_shared<const Marked>(marks.back());
      retired.push_back(last);
      retirer.retire(std::move(last));
    }
    retirer.drain();
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_TRUE(retired[i].expired()) << round;
      EXPECT_NE(*marks[i], std::thread::id{}) << round;
      EXPECT_NE(*marks[i], std::this_thread::get_id()) << round;
    }
  }
}

TEST(Retirer, WhatItStillHoldsGoesWithIt) {
  std::weak_ptr<const int> retired;
  {
    Retirer retirer;
    auto last = std::make_shared<const int>(7);
    retired = last;
    retirer.retire(std::move(last));
  }
  EXPECT_TRUE(retired.expired());
}

TEST(EpochSlot, AReplacedViewLivesWhileHeldAndIsRetiredOnceLetGo) {
  EpochSlot slot;
  const std::weak_ptr<const EpochView> first = slot.current();
  auto held = std::make_shared<EpochView>();
  held->epoch = 1;
  slot.replace(held);
  std::weak_ptr<const EpochView> second = held;
  slot.replace(std::make_shared<EpochView>());
  slot.drain_retired();
  EXPECT_TRUE(first.expired());
  // A reader's reference keeps its view whole after the slot moved on.
  ASSERT_FALSE(second.expired());
  EXPECT_EQ(held->epoch, 1U);
  held.reset();
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(slot.current()->epoch, 0U);
}

}  // namespace
}  // namespace dravenil::session::transcript::epoch
