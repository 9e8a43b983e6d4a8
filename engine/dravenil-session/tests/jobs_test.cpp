#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <pthread.h>

#include "dravenil-audio/build_control.h"
#include "jobs/jobs.h"

namespace dravenil::session::jobs {
namespace {

TEST(Jobs, WaitIdleReturnsAtOnceWithoutJobs) {
  Jobs jobs;
  jobs.wait_idle();
  EXPECT_EQ(jobs.running(), 0u);
}

TEST(Jobs, CountsAJobUntilItsThreadEnds) {
  Jobs jobs;
  std::promise<void> go;
  auto gate = go.get_future().share();
  ASSERT_TRUE(jobs.spawn("dravenil-test", [gate] { gate.wait(); }).has_value());
  EXPECT_EQ(jobs.running(), 1u);
  go.set_value();
  jobs.wait_idle();
  EXPECT_EQ(jobs.running(), 0u);
  jobs.join_all();
}

TEST(Jobs, AFailingJobStillLowersTheCount) {
  Jobs jobs;
  ASSERT_TRUE(jobs.spawn("dravenil-test", [] { throw std::runtime_error("boom"); }).has_value());
  jobs.wait_idle();
  EXPECT_EQ(jobs.running(), 0u);
  jobs.join_all();
}

TEST(Jobs, LetsGoOfTheWorkBeforeTheCountFalls) {
  Jobs jobs;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  ASSERT_TRUE(jobs.spawn("dravenil-test", [held = std::move(held)] {}).has_value());
  jobs.wait_idle();
  EXPECT_TRUE(watch.expired());
  jobs.join_all();
}

TEST(Jobs, NamesTheThreadWithinTheSystemLimit) {
  Jobs jobs;
  std::string seen;
  auto joined = jobs.spawn_joinable("dravenil-transcript-rebuild", [&seen] {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    seen = name;
  });
  ASSERT_TRUE(joined.has_value());
  (*joined)->join();
  EXPECT_EQ(seen, "dravenil-transc");
}

TEST(Jobs, RefusesNewJobsOnceShuttingDown) {
  Jobs jobs;
  auto before = std::make_shared<audio::BuildControl>();
  jobs.register_control(before);
  jobs.cancel_all();
  EXPECT_TRUE(before->is_cancelled());

  bool ran = false;
  auto refused = jobs.spawn("dravenil-test", [&ran] { ran = true; });
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<core::EngineError::Cancelled>());
  EXPECT_EQ(jobs.running(), 0u);

  auto late = std::make_shared<audio::BuildControl>();
  jobs.register_control(late);
  EXPECT_TRUE(late->is_cancelled());
  jobs.join_all();
  EXPECT_FALSE(ran);
}

TEST(Jobs, DropsControlsNobodyHoldsAtTheNextRegistration) {
  Jobs jobs;
  auto first = std::make_shared<audio::BuildControl>();
  std::weak_ptr<audio::BuildControl> watch = first;
  jobs.register_control(first);
  first.reset();
  EXPECT_FALSE(watch.expired());  // the registry still holds it...
  jobs.register_control(std::make_shared<audio::BuildControl>());
  EXPECT_TRUE(watch.expired());  // ...until the next registration prunes it
}

TEST(Joined, IsFinishedOnceEndedOrJoinedAndJoinsOnce) {
  Jobs jobs;
  std::promise<void> go;
  auto gate = go.get_future().share();
  auto joined = jobs.spawn_joinable("dravenil-test", [gate] { gate.wait(); });
  ASSERT_TRUE(joined.has_value());
  EXPECT_FALSE((*joined)->finished());
  go.set_value();
  jobs.wait_idle();
  // The count falls just before the thread marks itself ended.
  for (int i = 0; i < 1000 && !(*joined)->finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE((*joined)->finished());
  jobs.join_all();
  jobs.join_all();  // an empty list returns at once
  (*joined)->join();
  EXPECT_TRUE((*joined)->finished());
}

}  // namespace
}  // namespace dravenil::session::jobs
