#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "dravenil-audio/build_control.h"
#include "open_session_fixture.h"

namespace dravenil::session {
namespace {

using SessionJobs = testing::OpenSession;

TEST_F(SessionJobs, AJobRunsOverTheCoreAndCloseCancelsAndJoinsIt) {
  auto control = std::make_shared<audio::BuildControl>();
  std::promise<void> started;
  std::atomic<bool> saw_cancel{false};
  std::atomic<bool> ended{false};
  const Core* expected_core = &session->core();
  auto spawned = session->spawn_job("dravenil-render", control, [&](jobs::JobScope scope) {
    EXPECT_EQ(scope.core.get(), expected_core);
    EXPECT_FALSE(scope.job.has_value());
    started.set_value();
    while (!scope.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw_cancel = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = true;
  });
  ASSERT_TRUE(spawned.has_value()) << spawned.error().message();
  started.get_future().wait();

  ASSERT_TRUE(session->close().has_value());
  // Close returns only after the job's thread ended.
  EXPECT_TRUE(control->is_cancelled());
  EXPECT_TRUE(saw_cancel);
  EXPECT_TRUE(ended);
  EXPECT_EQ(session->core().jobs().running(), 0u);
}

TEST_F(SessionJobs, ASpawnAfterCloseReleasesItsBodyUnrun) {
  ASSERT_TRUE(session->close().has_value());
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  bool ran = false;
  auto refused = session->spawn_job("dravenil-render", std::make_shared<audio::BuildControl>(),
                                    [held = std::move(held), &ran](jobs::JobScope) { ran = true; });
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<core::EngineError::UnknownSession>());
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(ran);
  EXPECT_EQ(session->core().jobs().running(), 0u);
}

}  // namespace
}  // namespace dravenil::session
