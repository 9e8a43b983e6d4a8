#include "dravenil-intelligence/slot/slot.h"

#include "dravenil-core/engine_error.h"
#include "dravenil-intelligence/engine/speech_model.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace dravenil::intelligence::slot {
namespace {

using lease::Elapsed;
using lease::LeaseState;

class FakeClock final : public lease::LeaseClock {
 public:
  Elapsed now() const override { return Elapsed{seconds_.load(), 0}; }
  void advance(std::uint64_t seconds) { seconds_ += seconds; }

 private:
  std::atomic<std::uint64_t> seconds_{100};
};

// A model that counts how many of its kind are loaded.
class CountedModel final : public engine::LoadedModel {
 public:
  explicit CountedModel(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
  ~CountedModel() override { --alive_; }
  std::expected<std::vector<core::transcript::words::EngineWord>, engine::DecodeFailed> transcribe(
      engine::DecodeRequest) override {
    return {};
  }

 private:
  std::atomic<int>& alive_;
};

class SlotTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::shared_ptr<Slot> slot_ = Slot::make(clock_);
  std::atomic<int> loaded_{0};
  core::ModelId model_a_{core::ModelId::Bytes{1}};
  core::ModelId model_b_{core::ModelId::Bytes{2}};
  const std::function<bool()> never_ = [] { return false; };

  void run_job_keeping(const core::ModelId& id) {
    auto turn = slot_->acquire(Purpose::job(id));
    turn.keep(id, std::make_unique<CountedModel>(loaded_));
  }
};

TEST_F(SlotTest, ResidentStaysForTheNextJobOnTheSameModel) {
  auto first = slot_->acquire(Purpose::job(model_a_));
  Ticket second = slot_->enqueue(Purpose::job(model_a_));
  first.keep(model_a_, std::make_unique<CountedModel>(loaded_));
  { auto ended = std::move(first); }
  EXPECT_EQ(loaded_, 1);
  auto turn = second.wait(never_);
  ASSERT_TRUE(turn);
  EXPECT_TRUE(turn->holds(model_a_));
  EXPECT_NE(turn->take_resident(model_a_), nullptr);
  EXPECT_EQ(loaded_, 0);
}

TEST_F(SlotTest, AnyOtherNextUserUnloadsTheResident) {
  run_job_keeping(model_a_);  // queue empty at its end: unloaded
  EXPECT_EQ(loaded_, 0);
  EXPECT_FALSE(slot_->has_resident());

  auto first = slot_->acquire(Purpose::job(model_a_));
  Ticket other = slot_->enqueue(Purpose::job(model_b_));
  first.keep(model_a_, std::make_unique<CountedModel>(loaded_));
  { auto ended = std::move(first); }
  EXPECT_EQ(loaded_, 0);
  auto turn = other.wait(never_);
  ASSERT_TRUE(turn);
  EXPECT_FALSE(turn->holds(model_a_));
}

TEST_F(SlotTest, ALeaseBetweenTwoJobsUnloadsTheModelBeforeItIsGranted) {
  auto first = slot_->acquire(Purpose::job(model_a_));
  const auto grant = slot_->lease(core::RequestId::make());
  EXPECT_EQ(grant.state, LeaseState::queued_behind(1));
  Ticket second = slot_->enqueue(Purpose::job(model_a_));
  first.keep(model_a_, std::make_unique<CountedModel>(loaded_));
  { auto ended = std::move(first); }
  EXPECT_EQ(loaded_, 0);
  EXPECT_EQ(slot_->lease_state(grant.lease_id), LeaseState::granted());
  ASSERT_TRUE(slot_->release(grant.lease_id));
  auto turn = second.wait(never_);
  ASSERT_TRUE(turn);
  EXPECT_FALSE(turn->holds(model_a_));
}

TEST_F(SlotTest, IdleSlotGrantsALeaseAtOnceAndRepeatsFindTheSameLease) {
  const auto request = core::RequestId::make();
  const auto grant = slot_->lease(request);
  EXPECT_EQ(grant.state, LeaseState::granted());
  EXPECT_EQ(slot_->lease(request), grant);
  ASSERT_TRUE(slot_->release(grant.lease_id));
  EXPECT_EQ(slot_->lease(request), (lease::LeaseGrant{grant.lease_id, LeaseState::released()}));
  EXPECT_FALSE(slot_->busy());
}

TEST_F(SlotTest, QueuedLeaseKeepsItsPlaceOnlyWhilePolled) {
  auto job = slot_->acquire(Purpose::job(model_a_));
  const auto kept = slot_->lease(core::RequestId::make());
  const auto dropped = slot_->lease(core::RequestId::make());
  EXPECT_EQ(dropped.state, LeaseState::queued_behind(2));
  clock_->advance(4);
  EXPECT_EQ(slot_->lease_state(kept.lease_id), LeaseState::queued_behind(1));
  clock_->advance(1);  // dropped: 5 s without a poll
  EXPECT_EQ(slot_->lease_state(dropped.lease_id), LeaseState::revoked());
  EXPECT_EQ(slot_->lease_state(kept.lease_id), LeaseState::queued_behind(1));
}

TEST_F(SlotTest, AbandonedQueuedLeaseLetsTheJobBehindItRun) {
  auto job = slot_->acquire(Purpose::job(model_a_));
  const auto lease = slot_->lease(core::RequestId::make());
  Ticket behind = slot_->enqueue(Purpose::job(model_a_));
  { auto ended = std::move(job); }
  clock_->advance(5);
  auto turn = behind.wait(never_);
  EXPECT_TRUE(turn);
  EXPECT_EQ(slot_->lease_state(lease.lease_id), LeaseState::revoked());
}

TEST_F(SlotTest, GrantedLeaseLapsesThenLosesTheSlot) {
  const auto grant = slot_->lease(core::RequestId::make());
  ASSERT_EQ(grant.state, LeaseState::granted());
  clock_->advance(5);
  EXPECT_EQ(slot_->lease_state(grant.lease_id), LeaseState::revoked());
  EXPECT_TRUE(slot_->busy());
  clock_->advance(5);
  EXPECT_EQ(slot_->lease_state(grant.lease_id), LeaseState::revoked());
  EXPECT_FALSE(slot_->busy());
}

TEST_F(SlotTest, ReleasingALapsedLeaseFreesTheSlotAndStaysRevoked) {
  const auto grant = slot_->lease(core::RequestId::make());
  clock_->advance(6);
  ASSERT_TRUE(slot_->release(grant.lease_id));
  EXPECT_FALSE(slot_->busy());
  EXPECT_EQ(slot_->lease_state(grant.lease_id), LeaseState::revoked());
}

TEST_F(SlotTest, UnknownLeases) {
  const auto unknown = core::LeaseId::make();
  EXPECT_EQ(slot_->lease_state(unknown).error(), core::EngineError(core::EngineError::UnknownLease{}));
  EXPECT_EQ(slot_->release(unknown).error(), core::EngineError(core::EngineError::UnknownLease{}));
}

TEST_F(SlotTest, CancelledWaitLeavesTheQueueAndUnloadsAResidentKeptForIt) {
  auto first = slot_->acquire(Purpose::job(model_a_));
  std::optional<Ticket> waiting(slot_->enqueue(Purpose::job(model_a_)));
  Ticket prepare = slot_->enqueue(Purpose::prepare());
  first.keep(model_a_, std::make_unique<CountedModel>(loaded_));
  { auto ended = std::move(first); }
  EXPECT_EQ(loaded_, 1);  // kept for the waiting job, which leaves unserved
  waiting.reset();
  EXPECT_EQ(loaded_, 0);
  EXPECT_TRUE(prepare.wait(never_));
}

TEST_F(SlotTest, CancelledWaitReturnsNoTurn) {
  auto first = slot_->acquire(Purpose::job(model_a_));
  std::optional<Ticket> waiting(slot_->enqueue(Purpose::job(model_a_)));
  EXPECT_FALSE(waiting->wait([] { return true; }));
  waiting.reset();
  Ticket next = slot_->enqueue(Purpose::prepare());
  { auto ended = std::move(first); }
  EXPECT_TRUE(next.wait(never_));
}

TEST_F(SlotTest, QueueWaitsCountJobsThatFindTheSlotTakenButNotLeases) {
  auto first = slot_->acquire(Purpose::job(model_a_));
  EXPECT_EQ(slot_->queue_waits(), 0u);
  slot_->lease(core::RequestId::make());
  EXPECT_EQ(slot_->queue_waits(), 0u);
  Ticket second = slot_->enqueue(Purpose::job(model_a_));
  EXPECT_EQ(slot_->queue_waits(), 1u);
}

TEST_F(SlotTest, TurnsAreServedOneAtATimeInOrder) {
  std::vector<int> order;
  std::mutex order_mutex;
  std::atomic<int> inside{0};
  std::vector<Ticket> tickets;
  for (int i = 0; i < 4; ++i) tickets.push_back(slot_->enqueue(Purpose::prepare()));
  std::vector<std::jthread> threads;
  for (int i = 3; i >= 0; --i) {
    threads.emplace_back([&, i] {
      auto turn = tickets[static_cast<std::size_t>(i)].wait(never_);
      EXPECT_EQ(++inside, 1);
      {
        std::lock_guard lock(order_mutex);
        order.push_back(i);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      --inside;
    });
  }
  threads.clear();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace dravenil::intelligence::slot
