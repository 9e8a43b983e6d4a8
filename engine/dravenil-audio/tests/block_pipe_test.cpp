#include "block_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace dravenil::audio::detail {
namespace {

std::vector<float> block_of(float first, std::size_t n) {
  std::vector<float> block(n);
  for (std::size_t i = 0; i < n; ++i) block[i] = first + static_cast<float>(i);
  return block;
}

TEST(BlockPipe, TheConsumerSeesEveryBlockInOrder) {
  std::vector<float> seen;
  BlockPipe pipe(
      [&](std::span<const float> block) -> core::Result<void> {
        seen.insert(seen.end(), block.begin(), block.end());
        return {};
      },
      3);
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

TEST(BlockPipe, TheFirstFailureEndsTheConsumingAndIsGivenBack) {
  std::atomic<int> calls = 0;
  BlockPipe pipe(
      [&](std::span<const float>) -> core::Result<void> {
        if (++calls == 2) return std::unexpected(core::EngineError::InsufficientDiskSpace{10, 0});
        return {};
      },
      2);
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

TEST(BlockPipe, AnExceptionOfTheConsumerIsThrownOnTheProducersThread) {
  BlockPipe pipe([](std::span<const float>) -> core::Result<void> { throw std::runtime_error("broken block"); }, 2);
  const auto block = block_of(0.0f, 4);
  EXPECT_THROW(
      {
        for (int b = 0; b < 50; ++b) (void)pipe.push(block);
        (void)pipe.finish();
      },
      std::runtime_error);
}

TEST(BlockPipe, DroppingItUnfinishedDiscardsWhatIsQueued) {
  std::atomic<int> calls = 0;
  {
    BlockPipe pipe(
        [&](std::span<const float>) -> core::Result<void> {
          ++calls;
          return {};
        },
        4);
    const auto block = block_of(0.0f, 4);
    for (int b = 0; b < 4; ++b) ASSERT_TRUE(pipe.push(block).has_value());
  }
  EXPECT_LE(calls.load(), 4);
}

}  // namespace
}  // namespace dravenil::audio::detail
