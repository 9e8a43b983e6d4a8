#include "transcript/handoff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::transcript::handoff {
namespace {

using Message = core::Result<std::string>;

TEST(Handoff, ReceiverWaitsForTheOneMessage) {
  auto [sender, receiver] = channel<Message>();
  std::jthread worker([s = std::move(sender)]() mutable { EXPECT_TRUE(s.send(Message{"words"}).has_value()); });
  auto got = receiver.receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Message{"words"});
}

TEST(Handoff, ErrorsTravelAsMessages) {
  auto [sender, receiver] = channel<Message>();
  ASSERT_TRUE(sender.send(std::unexpected(core::EngineError(core::EngineError::Cancelled{}))).has_value());
  auto got = receiver.receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Message(std::unexpected(core::EngineError(core::EngineError::Cancelled{}))));
}

TEST(Handoff, EitherSideLearnsTheOtherIsGone) {
  {
    // The worker ended without sending: the receiver is not left waiting.
    auto [sender, receiver] = channel<Message>();
    std::jthread worker([s = std::move(sender)]() mutable {});
    worker.join();
    EXPECT_FALSE(receiver.receive().has_value());
  }
  {
    auto [sender, receiver] = channel<Message>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(Message{"late"}).has_value());
  }
  {
    // One message per hand-off.
    auto [sender, receiver] = channel<Message>();
    ASSERT_TRUE(sender.send(Message{"one"}).has_value());
    EXPECT_FALSE(sender.send(Message{"two"}).has_value());
    auto one = receiver.receive();
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one, Message{"one"});
    EXPECT_FALSE(receiver.receive().has_value());
  }
}

TEST(Handoff, AMessageNobodyTakesIsReleased) {
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  {
    auto [sender, receiver] = channel<std::shared_ptr<int>>();
    ASSERT_TRUE(sender.send(std::move(held)).has_value());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace dravenil::session::transcript::handoff
