#include "transport/sample_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace dravenil::audio {
namespace {

// The buffered samples, consumed, each at gain 1.
std::vector<float> drain(SampleRing& ring) {
  const std::uint64_t n = ring.buffered();
  std::vector<float> out(n, 0.0f);
  ring.mix_into(out.data(), n, [] { return 1.0f; });
  return out;
}

TEST(SampleRing, WrapsAroundAndTakesNoMoreThanItsRoom) {
  SampleRing ring(8);
  EXPECT_EQ(ring.push(std::vector<float>{1, 2, 3, 4, 5, 6}), 6U);
  EXPECT_EQ(ring.skip(2), 2U);
  EXPECT_EQ(drain(ring).size(), 4U);
  // Positions never wrap; the indexes do: 6 samples from index 6.
  EXPECT_EQ(ring.push(std::vector<float>{7, 8, 9, 10, 11, 12, 13, 14, 15}), 8U);
  EXPECT_EQ(ring.written.load(), 14U);
  EXPECT_EQ(ring.buffered(), 8U);
  EXPECT_EQ(ring.push(std::vector<float>{99}), 0U);
  EXPECT_EQ(drain(ring), (std::vector<float>{7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(ring.skip(5), 0U);
  EXPECT_EQ(SampleRing(0).capacity(), 1U);
}

TEST(SampleRing, MixingAddsWithTheGainOfEachSample) {
  SampleRing ring(4);
  ring.push(std::vector<float>{1, 1, 1});
  std::vector<float> out{10, 10};
  float gain = 0.0f;
  ring.mix_into(out.data(), 2, [&gain] { return gain += 0.5f; });
  EXPECT_EQ(out, (std::vector<float>{10.5f, 11.0f}));
  EXPECT_EQ(ring.buffered(), 1U);
}

// One writer and one reader at once, with no lock: every sample arrives once,
// in order, and the ring never holds more than its capacity.
TEST(SampleRing, AWriterAndAReaderNeverWaitForEachOther) {
  constexpr std::uint64_t total = 400'000;
  SampleRing ring(1024);
  std::thread writer([&] {
    std::vector<float> chunk(300);
    std::uint64_t next = 0;
    while (next < total) {
      const std::uint64_t n = std::min<std::uint64_t>(chunk.size(), total - next);
      for (std::uint64_t i = 0; i < n; ++i) chunk[i] = static_cast<float>((next + i) % 4096);
      next += ring.push(std::span<const float>(chunk.data(), n));
    }
  });
  std::uint64_t seen = 0;
  bool ordered = true;
  std::vector<float> out(256);
  while (seen < total) {
    const std::uint64_t n = std::min<std::uint64_t>(ring.buffered(), out.size());
    EXPECT_LE(ring.buffered(), ring.capacity());
    std::fill(out.begin(), out.end(), 0.0f);
    ring.mix_into(out.data(), n, [] { return 1.0f; });
    for (std::uint64_t i = 0; i < n; ++i) ordered = ordered && out[i] == static_cast<float>((seen + i) % 4096);
    seen += n;
  }
  writer.join();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(ring.read.load(), total);
}

}  // namespace
}  // namespace dravenil::audio
