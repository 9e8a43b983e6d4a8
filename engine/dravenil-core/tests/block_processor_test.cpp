#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "dravenil-core/block_processor.h"

namespace dravenil::core {
namespace {

// Delays its input by `delay` samples, as a stage with look-ahead does.
class Delay final : public BlockProcessor {
 public:
  explicit Delay(std::size_t delay) : held_(delay, 0.0f) {}
  std::size_t latency() const override { return held_.size(); }
  void process(std::span<float> block) override {
    for (float& sample : block) {
      held_.push_back(sample);
      sample = held_.front();
      held_.pop_front();
    }
  }
  std::size_t flush(std::span<float> out) override {
    const std::size_t n = std::min(out.size(), held_.size());
    std::copy_n(held_.begin(), n, out.begin());
    return n;
  }

 private:
  std::deque<float> held_;
};

// Streams `input` through a compensated delay in blocks of `block`.
std::vector<std::vector<float>> stream(std::size_t delay, std::vector<float> input, std::size_t block) {
  auto stage = Compensated::make(std::make_unique<Delay>(delay));
  EXPECT_TRUE(stage.has_value());
  std::vector<std::vector<float>> pieces;
  for (std::size_t at = 0; at < input.size(); at += block) {
    const auto used = stage->process(std::span<float>(input).subspan(at, std::min(block, input.size() - at)));
    pieces.emplace_back(used.begin(), used.end());
  }
  const auto tail = stage->finish();
  pieces.emplace_back(tail.begin(), tail.end());
  return pieces;
}

std::vector<float> ramp(std::size_t n) {
  std::vector<float> values(n);
  std::iota(values.begin(), values.end(), 1.0f);
  return values;
}

std::vector<float> joined(const std::vector<std::vector<float>>& pieces) {
  std::vector<float> all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

TEST(Compensated, HidesTheStageLatency) {
  struct Case {
    const char* name;
    std::size_t delay;
    std::size_t samples;
    std::vector<std::size_t> piece_sizes;  // per block, then the tail
  };
  const Case cases[] = {
      {"no latency passes blocks whole", 0, 128, {64, 64, 0}},
      {"latency 100 in blocks of 64", 100, 192, {0, 28, 64, 100}},
      {"a stream shorter than the latency", 100, 40, {0, 40}},
  };
  for (const auto& c : cases) {
    const auto pieces = stream(c.delay, ramp(c.samples), 64);
    std::vector<std::size_t> sizes;
    for (const auto& piece : pieces) sizes.push_back(piece.size());
    EXPECT_EQ(sizes, c.piece_sizes) << c.name;
    EXPECT_EQ(joined(pieces), ramp(c.samples)) << c.name;
  }
}

TEST(Identity, LeavesTheBlockAndHoldsNothing) {
  auto master = MasterSlot::processor();
  EXPECT_EQ(master->latency(), 0u);
  std::vector<float> block = ramp(8);
  master->process(block);
  EXPECT_EQ(block, ramp(8));
  EXPECT_EQ(master->flush(block), 0u);
}

}  // namespace
}  // namespace dravenil::core
