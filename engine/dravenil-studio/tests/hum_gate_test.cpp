#include "dravenil-studio/hum_gate.h"

#include "cached_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace dravenil::studio::hum {
namespace {

constexpr std::uint32_t rate = 48000;
constexpr std::uint64_t hop = 480;

// Samples held in memory, refusing ranges past their end as the cache does.
class Samples : public Source {
 public:
  explicit Samples(std::vector<float> samples) : samples_(std::move(samples)) {}
  std::expected<std::vector<float>, StudioError> read(std::uint64_t start, std::uint64_t end) const override {
    ++reads;
    if (end < start || end > samples_.size()) return std::unexpected(StudioError::input("audio range outside source"));
    return std::vector<float>(samples_.begin() + static_cast<std::ptrdiff_t>(start),
                              samples_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::uint64_t frames() const { return samples_.size(); }
  mutable int reads = 0;

 private:
  std::vector<float> samples_;
};

// A constant signal whose mean power is `power`.
std::vector<float> level(std::uint64_t frames, double power) {
  return std::vector<float>(frames, static_cast<float>(std::sqrt(power)));
}

// A window with a hum whose power is `power` (one line, peak 3 dB above it).
WindowReport hum_window(std::uint64_t start, std::uint64_t length, double power) {
  WindowReport w;
  w.fundamental_hz = 50.0;
  w.lines = {HumLine{1, 50.0, 20.0, 10.0 * std::log10(2.0 * power), 1.0},
             HumLine{2, 100.0, 5.9, 0.0, 1.0}};  // below the prominence floor: ignored
  w.start = start;
  w.length = length;
  return w;
}

WindowReport plain_window(std::uint64_t start, std::uint64_t length) {
  WindowReport w;
  w.start = start;
  w.length = length;
  return w;
}

TEST(HumGate, NoWindowsGiveAClosedGateOverTheWholeSource) {
  const Samples audio(level(4 * hop + 1, 1.0));
  GateSource source{audio, audio.frames()};
  auto gate = gate::schedule(source, rate, {}, HumParams{});
  ASSERT_TRUE(gate);
  EXPECT_EQ(*gate, std::vector<std::uint8_t>(5, 0));
}

TEST(HumGate, FramesOpenAboveTheHumByTheMargin) {
  // A hum of 1e-4 and a 10 dB margin: frames above 1e-3 open. The second
  // window has no fundamental and keeps the hum of the one before.
  std::vector<float> samples = level(hop, 1e-3);
  const auto above = level(hop, 1.1e-3);
  const auto loud = level(2 * hop, 0.25);
  samples.insert(samples.end(), above.begin(), above.end());
  samples.insert(samples.end(), loud.begin(), loud.end());
  const Samples audio(samples);
  std::vector<WindowReport> windows{hum_window(0, 2 * hop, 1e-4), plain_window(2 * hop, 2 * hop)};
  GateSource source{audio, audio.frames()};
  auto gate = gate::schedule(source, rate, windows, HumParams{});
  ASSERT_TRUE(gate);
  EXPECT_EQ((*gate)[1], 1);
  EXPECT_EQ((*gate)[2], 1);
  EXPECT_EQ((*gate)[3], 1);
  EXPECT_DOUBLE_EQ(*windows[0].hum_level_db, -40.0);
  EXPECT_DOUBLE_EQ(*windows[1].hum_level_db, -40.0);
}

TEST(HumGate, APowerEqualToTheThresholdStaysClosed) {
  // Hum power 0.5 × 10^(level/10) with level 0 dB is 0.5; a margin of 0 dB
  // makes the threshold 0.5, and samples of 1 and 0 alternate to a mean
  // power of exactly 0.5.
  std::vector<float> samples(2 * hop);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 == 0 ? 1.0F : 0.0F;
  samples.back() = 1.0F;  // the second frame's power is just above
  const Samples audio(samples);
  WindowReport w = plain_window(0, 2 * hop);
  w.fundamental_hz = 60.0;
  w.lines = {HumLine{1, 60.0, 6.0, 0.0, 1.0}};  // exactly at the floor: counts
  std::vector<WindowReport> windows{w};
  GateSource source{audio, audio.frames()};
  auto gate = gate::schedule(source, rate, windows, HumParams{true, 0.0, 6.0});
  ASSERT_TRUE(gate);
  EXPECT_EQ(*gate, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_NEAR(*windows[0].hum_level_db, 10.0 * std::log10(0.5), 1e-12);
}

TEST(HumGate, AFirstWindowWithoutHumOpensEverySoundingFrame) {
  std::vector<float> samples = level(2 * hop, 1e-6);
  samples.resize(3 * hop, 0.0F);
  const Samples audio(samples);
  std::vector<WindowReport> windows{plain_window(0, 3 * hop)};
  GateSource source{audio, audio.frames()};
  auto gate = gate::schedule(source, rate, windows, HumParams{});
  ASSERT_TRUE(gate);
  EXPECT_EQ(*gate, (std::vector<std::uint8_t>{1, 1, 0}));
  EXPECT_DOUBLE_EQ(*windows[0].hum_level_db, -3076.5265556858876);
}

TEST(HumGate, DisabledOrInactiveWindowsCloseTheirFrames) {
  const Samples audio(level(4 * hop, 0.25));
  std::vector<WindowReport> windows{plain_window(0, 2 * hop), plain_window(hop, 3 * hop)};
  windows[1].active = false;
  GateSource source{audio, audio.frames()};
  // The later window overwrites the frame both cover.
  auto gate = gate::schedule(source, rate, windows, HumParams{});
  ASSERT_TRUE(gate);
  EXPECT_EQ(*gate, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  windows[1].active = true;
  auto disabled = gate::schedule(source, rate, windows, HumParams{false, 10.0, 6.0});
  ASSERT_TRUE(disabled);
  EXPECT_EQ(*disabled, std::vector<std::uint8_t>(4, 0));
}

TEST(HumGate, CancelAndFailedReadsStopTheSchedule) {
  const Samples audio(level(4 * hop, 0.25));
  std::vector<WindowReport> windows{plain_window(0, hop), hum_window(hop, hop, 1.0)};
  std::atomic<bool> cancel{true};
  GateSource cancelled{audio, audio.frames(), &cancel};
  auto stopped = gate::schedule(cancelled, rate, windows, HumParams{});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().display(), "cancelled");
  EXPECT_EQ(audio.reads, 0);
  EXPECT_FALSE(windows[0].hum_level_db);

  std::vector<WindowReport> past{plain_window(0, hop), plain_window(3 * hop, 2 * hop)};
  GateSource source{audio, audio.frames()};
  auto failed = gate::schedule(source, rate, past, HumParams{});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "audio range outside source");
  EXPECT_TRUE(source.read_failed);
  EXPECT_TRUE(past[0].hum_level_db);
  EXPECT_FALSE(past[1].hum_level_db);
}

TEST(HumGate, HopIsTenMillisecondsAtLeastOneFrame) {
  const std::pair<std::uint32_t, std::uint64_t> cases[] = {{48000, 480}, {44100, 441}, {149, 1}, {150, 2}, {0, 1}};
  for (const auto& [r, frames] : cases) EXPECT_EQ(gate::hop(r), frames) << r;
}

}  // namespace
}  // namespace dravenil::studio::hum
