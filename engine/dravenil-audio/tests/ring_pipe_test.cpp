#include "dravenil-audio/ring_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace dravenil::audio {
namespace {

std::vector<float> block_of(float first, std::size_t n) {
  std::vector<float> block(n);
  for (std::size_t i = 0; i < n; ++i) block[i] = first + static_cast<float>(i);
  return block;
}

TEST(RingPipe, TheConsumerSeesEveryBlockInOrder) {
  std::vector<float> seen;
  // Slots smaller than most blocks, so that pushing grows them.
  RingPipe<float> pipe(
      [&](std::span<const float> block) -> core::Result<void> {
        seen.insert(seen.end(), block.begin(), block.end());
        return {};
      },
      3, 64, "dravenil-test");
  std::vector<float> expected;
  // More blocks than slots, of changing sizes, so the ring wraps and slots are reused.
  for (std::size_t b = 0; b < 20; ++b) {
    const auto block = block_of(static_cast<float>(100 * b), 1 + (b * 37) % 300);
    expected.insert(expected.end(), block.begin(), block.end());
    ASSERT_TRUE(pipe.push(block).has_value());
  }
  ASSERT_TRUE(pipe.finish().has_value());
  EXPECT_EQ(seen, expected);
}

// The producer fills taken buffers in place, handing over prefixes of changing
// length, some empty; a slot is reused only once the consumer is done with it.
TEST(RingPipe, TakenBuffersAreConsumedAsHandedOver) {
  std::vector<std::uint8_t> seen;
  RingPipe<std::uint8_t> pipe(
      [&](std::span<const std::uint8_t> chunk) -> core::Result<void> {
        seen.insert(seen.end(), chunk.begin(), chunk.end());
        return {};
      },
      2, 100, "dravenil-test");
  std::vector<std::uint8_t> expected;
  for (std::size_t c = 0; c < 12; ++c) {
    auto buffer = pipe.take();
    ASSERT_TRUE(buffer.has_value());
    ASSERT_EQ(buffer->size(), 100u);
    const std::size_t n = (c * 41) % 101;
    for (std::size_t i = 0; i < n; ++i) (*buffer)[i] = static_cast<std::uint8_t>(c + i);
    expected.insert(expected.end(), buffer->begin(), buffer->begin() + static_cast<std::ptrdiff_t>(n));
    pipe.hand(n);
  }
  ASSERT_TRUE(pipe.finish().has_value());
  EXPECT_EQ(seen, expected);
}

TEST(RingPipe, TheFirstFailureEndsTheConsumingAndIsGivenBack) {
  std::atomic<int> calls = 0;
  RingPipe<float> pipe(
      [&](std::span<const float>) -> core::Result<void> {
        if (++calls == 2) return std::unexpected(core::EngineError::InsufficientDiskSpace{10, 0});
        return {};
      },
      2, 0, "dravenil-test");
  const auto block = block_of(0.0f, 16);
  core::Result<void> pushed;
  for (int b = 0; b < 50 && pushed; ++b) pushed = pipe.push(block);
  const auto finished = pipe.finish();
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error(), core::EngineError(core::EngineError::InsufficientDiskSpace{10, 0}));
  if (!pushed) {
    EXPECT_EQ(pushed.error(), finished.error());
  }
  EXPECT_EQ(calls.load(), 2);
}

TEST(RingPipe, AnExceptionOfTheConsumerIsThrownOnTheProducersThread) {
  RingPipe<float> pipe([](std::span<const float>) -> core::Result<void> { throw std::runtime_error("broken block"); },
                       2, 0, "dravenil-test");
  const auto block = block_of(0.0f, 4);
  EXPECT_THROW(
      {
        for (int b = 0; b < 50; ++b) (void)pipe.push(block);
        (void)pipe.finish();
      },
      std::runtime_error);
}

TEST(RingPipe, DroppingItUnfinishedDiscardsWhatIsQueued) {
  std::atomic<int> calls = 0;
  {
    RingPipe<float> pipe(
        [&](std::span<const float>) -> core::Result<void> {
          ++calls;
          return {};
        },
        4, 0, "dravenil-test");
    const auto block = block_of(0.0f, 4);
    for (int b = 0; b < 4; ++b) ASSERT_TRUE(pipe.push(block).has_value());
  }
  EXPECT_LE(calls.load(), 4);
}

}  // namespace
}  // namespace dravenil::audio
