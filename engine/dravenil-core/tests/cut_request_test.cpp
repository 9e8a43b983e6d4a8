#include "dravenil-core/cut_request.h"
#include "dravenil-core/mix_window.h"

#include "frame_values.h"
#include "synthetic_audio.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dravenil::core {
namespace {

using testing::cut;
using testing::frames;
using testing::SyntheticAudio;

Fade fade(std::uint64_t v) { return *Fade::make(Frames{v}); }

const EngineError invalid_range = EngineError::InvalidRange{};
const EngineError out_of_range = EngineError::CutOutOfRange{};
const EngineError invalid_fade = EngineError::InvalidFade{};
const CutId placed_cut_id{Uuid(Uuid::Bytes{1, 2, 3, 4, 5, 6, 0x40, 8, 0x80, 10, 11, 12, 13, 14, 15, 16})};

TEST(CutRequest, ChecksTheRangeAndFindsTheLimits) {
  struct Case {
    const char* name;
    std::uint64_t start, end;
    std::optional<ProtectBounds> bounds;
    std::vector<Cut> active;
    std::optional<EngineError> error;
    std::uint64_t lower = 0, upper = 0;
  };
  const std::uint64_t len = 10000;
  const std::vector<Case> cases{
      {"empty", 500, 500, {}, {}, invalid_range},
      {"inverted", 600, 500, {}, {}, invalid_range},
      {"past the session", 500, 10001, {}, {}, invalid_range},
      {"up to the session end", 500, 10000, {}, {}, {}, 0, 10000},
      {"no cuts", 500, 600, {}, {}, {}, 0, 10000},
      {"overlaps by one frame", 500, 600, {}, {cut(599, 700, 0)}, out_of_range},
      {"touches the cut before", 500, 600, {}, {cut(300, 500, 40)}, {}, 540, 10000},
      {"touches the cut after", 500, 600, {}, {cut(600, 700, 40)}, {}, 0, 560},
      {"nearest neighbours",
       500,
       600,
       {},
       {cut(100, 200, 2), cut(900, 950, 10), cut(300, 400, 4), cut(700, 800, 6)},
       {},
       404,
       694},
      {"equal ends: the later one", 500, 600, {}, {cut(300, 400, 4), cut(350, 400, 8)}, {}, 408, 10000},
      {"equal starts: the earlier one", 500, 600, {}, {cut(700, 800, 4), cut(700, 750, 8)}, {}, 0, 696},
      {"fade reaching past the start", 500, 600, {}, {cut(100, 120, 400)}, {}, 520, 10000},
      {"fade reaching back to 0", 500, 600, {}, {cut(650, 700, 900)}, {}, 0, 0},
      {"protect bounds equal to the range", 500, 600, ProtectBounds{frames(500), frames(600)}, {}, {}, 500, 600},
      {"protect bounds inside the limits",
       500,
       600,
       ProtectBounds{frames(100), frames(9000)},
       {cut(300, 400, 4)},
       {},
       404,
       9000},
      {"protect bounds cutting the range", 500, 600, ProtectBounds{frames(501), frames(600)}, {}, out_of_range},
      {"protect bounds short of the end", 500, 600, ProtectBounds{frames(400), frames(599)}, {}, out_of_range},
  };
  for (const Case& c : cases) {
    Result<CutRequest> r = CutRequest::make(frames(c.start), frames(c.end), c.bounds, c.active, frames(len));
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error(), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
    EXPECT_EQ(*r, (CutRequest{frames(c.start), frames(c.end), frames(c.lower), frames(c.upper), frames(len),
                              c.bounds.has_value()}))
        << c.name;
  }
}

TEST(PlacementWindow, ReachAndOneSecondEachSideClippedToTheSession) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t start, end, len, from, to;
  };
  for (Case c : {Case{48000, 1000, 2000, 100000, 0, 57200}, Case{48000, 60000, 61000, 100000, 4800, 100000},
                 Case{44100, 100000, 110000, 1000000, 100000 - 50715, 110000 + 50715}}) {
    CutRequest request{frames(c.start), frames(c.end), frames(0), frames(c.len), frames(c.len), false};
    EXPECT_EQ(request.placement_window(SampleRate{c.rate}), (PlacementWindow{frames(c.from), frames(c.to)}));
    NudgeRequest nudge{false, Fade{}, frames(c.start), frames(c.end), frames(c.len)};
    EXPECT_EQ(nudge.placement_window(SampleRate{c.rate}), (PlacementWindow{frames(c.from), frames(c.to)}));
  }
}

// A take read through a placement window: room tone, a sentence, a 300 ms
// pause, another sentence, room tone. The window starts at frame 4800.
struct Take : ::testing::Test {
  static constexpr std::uint32_t rate = 48000;
  static constexpr std::uint64_t window_start = 4800;
  SyntheticAudio audio{rate, 21};
  MixWindow window;
  Frames length;
  Take() {
    // Source frames: speech 14400-38400, pause 38400-52800, speech 52800-76800.
    audio.room_tone(0.2).speech(0.5).room_tone(0.3).speech(0.5, 0.35F, 200.0).room_tone(0.5);
    std::vector<std::span<const float>> tracks{audio.samples()};
    window = MixWindow::from_tracks(frames(window_start), audio.size(), tracks);
    length = frames(window_start + audio.size());
  }
  CutRequest request(std::uint64_t start, std::uint64_t end, std::optional<ProtectBounds> bounds = {}) const {
    return *CutRequest::make(frames(start), frames(end), bounds, {}, length);
  }
  bool is_candidate(Frames fd) const { return fd == frames(720) || fd == frames(1440) || fd == frames(2400); }
};

TEST_F(Take, AsrLandsBothEdgesInThePause) {
  // The pause as word timings give it, 15 ms into each word.
  Result<Cut> placed = request(37680, 53520).place(CutHint::asr, window, SampleRate{rate}, placed_cut_id);
  ASSERT_TRUE(placed.has_value());
  EXPECT_GE(placed->start, frames(38400));
  EXPECT_LE(placed->end, frames(52800));
  EXPECT_LT(placed->start, placed->end);
  EXPECT_EQ(placed->fade, frames(240));
}

TEST_F(Take, ExactKeepsTheEdgesAndFitsTheFadeToTheCut) {
  // In the pause both edges are silent: the 5 ms fade, clamped to 101 frames.
  Result<Cut> short_cut = request(45000, 45101).place(CutHint::exact, window, SampleRate{rate}, placed_cut_id);
  ASSERT_TRUE(short_cut.has_value());
  EXPECT_EQ(*short_cut, cut(45000, 45101, 100));

  Result<Cut> silent = request(40000, 50000).place(CutHint::exact, window, SampleRate{rate}, placed_cut_id);
  ASSERT_TRUE(silent.has_value());
  EXPECT_EQ(*silent, cut(40000, 50000, 240));

  // Inside a word: the fade is chosen by listening.
  Result<Cut> speech = request(20000, 30000).place(CutHint::exact, window, SampleRate{rate}, placed_cut_id);
  ASSERT_TRUE(speech.has_value());
  EXPECT_EQ(speech->start, frames(20000));
  EXPECT_EQ(speech->end, frames(30000));
  EXPECT_TRUE(is_candidate(speech->fade)) << speech->fade.value;
}

TEST_F(Take, ProtectNeedsBoundsAndStaysInsideThem) {
  EXPECT_EQ(request(37680, 53520).place(CutHint::protect, window, SampleRate{rate}, placed_cut_id).error(),
            invalid_range);

  const ProtectBounds bounds{frames(37000), frames(54000)};
  Result<Cut> placed = request(37680, 53520, bounds).place(CutHint::protect, window, SampleRate{rate}, placed_cut_id);
  ASSERT_TRUE(placed.has_value()) << placed.error().message();
  EXPECT_GE(placed->start.value - placed->fade.value / 2, 37000U);
  EXPECT_LE(placed->end.value + placed->fade.value / 2, 54000U);
  EXPECT_EQ(placed->fade.value % 2, 0U);
  EXPECT_LE(placed->fade, placed->end - placed->start);
}

TEST_F(Take, ProtectWithLimitsCrossingFailsNamingTheCut) {
  // The cut before ends at 30000 with a 9000-frame fade: the lower limit
  // (39000) lies past the request's end.
  const std::vector<Cut> active{cut(20000, 30000, 9000)};
  Result<CutRequest> r =
      CutRequest::make(frames(32000), frames(38000), ProtectBounds{frames(31000), frames(60000)}, active, length);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->place(CutHint::protect, window, SampleRate{rate}, placed_cut_id).error(),
            EngineError(EngineError::PlacementInvariant{placed_cut_id}));
}

TEST(NudgeRequest, ChecksInOrder) {
  struct Case {
    const char* name;
    std::uint64_t start, end;
    bool auto_fade;
    std::uint64_t fd;
    std::vector<Cut> others;
    std::optional<EngineError> error;
  };
  const std::vector<Case> cases{
      {"empty", 500, 500, false, 0, {}, invalid_range},
      {"past the session", 500, 1001, true, 0, {}, invalid_range},
      {"fade longer than the range", 500, 600, false, 102, {}, invalid_fade},
      {"fade longer and overlapping", 500, 600, false, 102, {cut(550, 650, 0)}, invalid_fade},
      {"overlapping", 500, 600, false, 100, {cut(550, 650, 0)}, out_of_range},
      {"auto fade ignores the fixed one", 500, 600, true, 400, {}, {}},
      {"fade equal to the range", 500, 600, false, 100, {cut(600, 650, 0)}, {}},
  };
  for (const Case& c : cases) {
    Result<NudgeRequest> r =
        NudgeRequest::make(frames(c.start), frames(c.end), c.auto_fade, fade(c.fd), c.others, frames(1000));
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(r.has_value()) << c.name;
      EXPECT_EQ(*r, (NudgeRequest{c.auto_fade, fade(c.fd), frames(c.start), frames(c.end), frames(1000)})) << c.name;
    }
  }
}

TEST_F(Take, NudgeKeepsTheEdgesAndTheFixedFadeOrChoosesOne) {
  const SampleRate r{rate};
  NudgeRequest fixed = *NudgeRequest::make(frames(45000), frames(45100), false, fade(100), {}, length);
  EXPECT_EQ(fixed.cut(window, r), cut(45000, 45100, 100));

  NudgeRequest silent = *NudgeRequest::make(frames(40000), frames(50000), true, fade(0), {}, length);
  EXPECT_EQ(silent.cut(window, r), cut(40000, 50000, 240));

  NudgeRequest tiny = *NudgeRequest::make(frames(45000), frames(45101), true, fade(0), {}, length);
  EXPECT_EQ(tiny.cut(window, r), cut(45000, 45101, 100));

  NudgeRequest speech = *NudgeRequest::make(frames(20000), frames(30000), true, fade(0), {}, length);
  Cut placed = speech.cut(window, r);
  EXPECT_EQ(placed.start, frames(20000));
  EXPECT_EQ(placed.end, frames(30000));
  EXPECT_TRUE(is_candidate(placed.fade)) << placed.fade.value;
}

}  // namespace
}  // namespace dravenil::core
