#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "dravenil-export/job_state.h"

namespace dravenil::exporting {
namespace {

TEST(JobState, TheFirstSettlementWinsAndWakesEveryWaiter) {
  auto state = std::make_shared<JobState<int>>();
  EXPECT_FALSE(state->outcome().has_value());
  EXPECT_FALSE(state->control()->is_cancelled());
  EXPECT_EQ(state->progress(), 0.0f);

  auto first = std::async(std::launch::async, [state] { return state->wait(); });
  auto second = std::async(std::launch::async, [state] { return state->wait(); });
  state->settle(7);
  state->settle(std::unexpected(core::EngineError::Cancelled{}));

  EXPECT_EQ(first.get(), core::Result<int>(7));
  EXPECT_EQ(second.get(), core::Result<int>(7));
  EXPECT_EQ(state->outcome(), std::optional<core::Result<int>>(7));
  EXPECT_EQ(state->wait(), core::Result<int>(7));  // read again, still there
}

TEST(JobState, ABodyThatEndsUnsettledAnswersRenderFailed) {
  auto state = std::make_shared<JobState<int>>();
  std::thread body([state] {
    Unsettled<int> guard(state);
    try {
      throw std::runtime_error("fault inside the work");
    } catch (...) {}
  });
  body.join();
  const auto outcome = state->wait();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), core::EngineError(core::EngineError::RenderFailed{"the render job stopped unexpectedly"}));
}

TEST(JobState, AnUnsettledGuardLeavesASettledStateAlone) {
  auto state = std::make_shared<JobState<int>>();
  {
    Unsettled<int> guard(state);
    guard.state().settle(3);
  }
  EXPECT_EQ(state->wait(), core::Result<int>(3));
}

}  // namespace
}  // namespace dravenil::exporting
