#include "dravenil-core/transcript/guard/ownership.h"
#include "dravenil-core/transcript/guard/recognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dravenil::core::transcript::guard {
namespace {

constexpr SampleRate rate48k{48000};
constexpr std::uint64_t cell = 4800;  // a tenth of a second at 48 kHz

// Each sample is its own track frame, so a read shows where it came from.
class FrameNumbers : public TrackAudio {
 public:
  Result<void> read(Frames frame, std::span<float> out) override {
    if (fail) return std::unexpected(EngineError::TrackNotReady{});
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(frame.value + i);
    return {};
  }
  bool fail = false;
};

class Ones : public TrackAudio {
 public:
  Result<void> read(Frames, std::span<float> out) override {
    std::ranges::fill(out, 1.0F);
    return {};
  }
};

// Cells from a picture: 'A' track 0 alone, 'B' track 1 alone, '2' both,
// '.' nobody speaks.
Ownership cells(std::string_view picture) {
  Ownership o;
  o.tracks = 2;
  o.rate = rate48k;
  for (char c : picture) {
    o.voiced.push_back(c == '.' ? 0 : 1);
    o.owners.push_back(c == 'A' ? 1 : c == 'B' ? 2 : c == '2' ? 3 : 0);
  }
  return o;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(GuardOwnership, MedianAndLoudestUseTheTotalOrder) {
  std::vector<double> odd{3.0, 1.0, 2.0};
  EXPECT_EQ(ownership::median(odd), 2.0);
  std::vector<double> even{4.0, -1.0, 3.0, 2.0};
  EXPECT_EQ(ownership::median(even), 2.5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> with_nan{nan, 1.0, 5.0};  // NaN sorts above every number
  EXPECT_EQ(ownership::median(with_nan), 5.0);

  const TrackLevels levels{{-10.0, -30.0}, {-10.0, -20.0}, {-40.0, nan}};
  EXPECT_EQ(ownership::loudest(levels, 0b011, 0), 1U);  // tie: the higher track
  EXPECT_EQ(ownership::loudest(levels, 0b011, 1), 1U);
  EXPECT_EQ(ownership::loudest(levels, 0b111, 1), 2U);
  EXPECT_EQ(ownership::loudest(levels, 0b001, 1), 0U);
  EXPECT_EQ(ownership::loudest(levels, 0, 0), std::nullopt);
}

TEST(GuardOwnership, KeepPointTestsEachClaimAgainstTheExpectedLeak) {
  PairGains gains{};
  gains[0][1] = 20.0;  // track 0's speaker is 20 dB quieter in track 1's microphone
  struct Case {
    double level0;
    double level1;
    std::uint8_t kept;
  };
  // Track 1 keeps its claim only above -10 - 20 + 9 = -21 dB; nothing known
  // leaks into track 0, so it always keeps its own.
  const Case cases[] = {{-10.0, -20.0, 0b11}, {-10.0, -21.0, 0b01}, {-10.0, -22.0, 0b01}};
  for (const auto& c : cases) {
    const TrackLevels levels{{c.level0}, {c.level1}};
    EXPECT_EQ(ownership::keep_point(levels, gains, 0b11, 0), c.kept) << c.level1;
  }
  // Nobody passes: the loudest alone, the higher track on a tie.
  PairGains mutual{};
  mutual[0][1] = 0.0;
  mutual[1][0] = 0.0;
  EXPECT_EQ(ownership::keep_point(TrackLevels{{-10.0}, {-12.0}}, mutual, 0b11, 0), 0b01);
  EXPECT_EQ(ownership::keep_point(TrackLevels{{-10.0}, {-10.0}}, mutual, 0b11, 0), 0b10);
  // A lone candidate keeps its claim whatever the gains say.
  EXPECT_EQ(ownership::keep_point(TrackLevels{{-90.0}, {0.0}}, mutual, 0b01, 0), 0b01);
  EXPECT_EQ(ownership::keep_point(TrackLevels{{-90.0}, {0.0}}, mutual, 0, 0), 0);
}

TEST(GuardOwnership, SmoothingGivesShortGapsBetweenOwnCells) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"ABBA", "A22A"},                    // two cells of B inside A's speech: A owns them too
      {"ABBBA", "ABBBA"}, {"BBA", "BBA"},  // a gap at the start is never filled
      {"AB.BA", "AB.BA"},                  // a silent cell abandons the gap
      {"A.BA", "A.BA"},                    // the cell before the gap is not A's
      {"AB", "AB"},                        // a gap never closed stays
  };
  for (const auto& c : cases) {
    Ownership o = cells(c.before);
    ownership::smooth(o.voiced, o.owners, 0b01);
    EXPECT_EQ(o.owners, cells(c.after).owners) << c.before;
  }
}

TEST(GuardOwnership, PlanLeavesOutLongSilenceAndLongForeignTurns) {
  struct Case {
    std::string picture;
    std::vector<Recognition::Range> foreign;
    std::vector<Recognition::Keep> keeps;
  };
  const auto f = [](std::uint64_t v) { return Frames{v}; };
  const Case cases[] = {
      // 0.8 s of silence stays; 1.6 s loses its middle 0.6 s.
      {"AAAAAAAAAA........AAAAAAAAAA", {}, {{f(0), f(28 * cell), f(0)}}},
      {"AAAAAAAAAA" + repeat('.', 16) + "AAAAAAAAAA",
       {},
       {{f(0), f(15 * cell), f(0)}, {f(21 * cell), f(36 * cell), f(15 * cell)}}},
      // A 0.2 s interjection is muted but kept; a 0.5 s one loses 0.2 s.
      {"AAAAABBAAAAA", {{f(5 * cell), f(7 * cell)}}, {{f(0), f(12 * cell), f(0)}}},
      {"AAAAABBBBBAAAAA",
       {{f(5 * cell), f(10 * cell)}},
       {{f(0), f(5 * cell + 3 * cell / 2), f(0)},
        {f(10 * cell - 3 * cell / 2), f(15 * cell), f(5 * cell + 3 * cell / 2)}}},
      // At the stretch's ends only half a cell stays.
      {"BBBBAAAA",
       {{f(0), f(4 * cell)}},
       {{f(0), f(cell / 2), f(0)}, {f(4 * cell - 3 * cell / 2), f(8 * cell), f(cell / 2)}}},
      // Shared cells are the track's own.
      {"A22A", {}, {{f(0), f(4 * cell), f(0)}}},
  };
  for (const auto& c : cases) {
    const Ownership o = cells(c.picture);
    const Frames length{c.picture.size() * cell};
    auto r = o.recognition(0, Frames{0}, length, true, true);
    ASSERT_TRUE(r) << c.picture;
    EXPECT_EQ(r->foreign, c.foreign) << c.picture;
    EXPECT_EQ(r->keeps, c.keeps) << c.picture;
    const Recognition::Keep& last = c.keeps.back();
    EXPECT_EQ(r->total, last.position + (last.end - last.start)) << c.picture;
    EXPECT_EQ(r->cell, Frames{cell});
  }
}

TEST(GuardOwnership, PlanFlagsOriginAndTrackIndex) {
  const Ownership o = cells("AAAAABBBBBAAAAA");
  // Without a plan: foreign ranges only, the whole stretch heard.
  auto muted = o.recognition(0, Frames{0}, Frames{15 * cell}, false, true);
  ASSERT_TRUE(muted);
  EXPECT_TRUE(muted->keeps.empty());
  EXPECT_EQ(muted->total, Frames{15 * cell});
  EXPECT_EQ(muted->foreign.size(), 1U);
  // Without ownership: one piece over the stretch, nothing muted.
  auto plain = o.recognition(1, Frames{0}, Frames{15 * cell}, true, false);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->foreign.empty());
  EXPECT_EQ(plain->keeps, (std::vector<Recognition::Keep>{{Frames{0}, Frames{15 * cell}, Frames{0}}}));
  // Ranges are relative to the origin and clipped to the length.
  auto shifted = o.recognition(0, Frames{6 * cell}, Frames{2 * cell}, false, true);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->foreign, (std::vector<Recognition::Range>{{Frames{0}, Frames{2 * cell}}}));

  for (std::size_t track : {2U, 8U}) {
    auto refused = o.recognition(track, Frames{0}, Frames{cell}, true, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), EngineError(EngineError::InvalidRange{}));
  }
  // Cell starts round halves to even: at 44.1 kHz cell 1 begins at 4410,
  // at 11025 Hz cell 1 (1102.5) at 1102 and cell 3 (3307.5) at 3308.
  Ownership odd = cells("AAAA");
  odd.rate = SampleRate{11025};
  EXPECT_EQ(odd.cell_start(1), Frames{1102});
  EXPECT_EQ(odd.cell_start(3), Frames{3308});
}

TEST(GuardRecognition, ReadsFollowThePiecesAndMuteForeignSpeech) {
  const Ownership o = cells("AAAAABBBBBAAAAA");
  auto r = o.recognition(0, Frames{0}, Frames{15 * cell}, true, true);
  ASSERT_TRUE(r);
  const std::uint64_t gap_start = 5 * cell + 3 * cell / 2;
  const std::uint64_t gap_end = 10 * cell - 3 * cell / 2;

  // Across the left-out middle the track frames jump from gap_start to gap_end.
  FrameNumbers numbers;
  std::vector<float> out(4);
  ASSERT_TRUE(r->read_into(Frames{gap_start - 2}, out, numbers));
  // Deep inside the foreign turn everything is muted.
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0}));
  Ones ones;
  std::vector<float> edge(2 * cell);
  ASSERT_TRUE(r->read_source(Frames{5 * cell - cell}, edge, ones));
  EXPECT_EQ(edge[cell - 1], 1.0F);                 // own speech before the turn
  EXPECT_FLOAT_EQ(edge[cell], 1.0F);               // the ramp starts at full
  EXPECT_NEAR(edge[cell + cell / 2], 0.5F, 1e-6);  // half way down
  EXPECT_NEAR(edge[2 * cell - 1], 0.0F, 1e-6);     // down at one cell in

  // Positions map back to the track inside each piece.
  EXPECT_EQ(r->restore(Frames{10}, Frames{20}), (Recognition::Range{Frames{10}, Frames{20}}));
  EXPECT_EQ(r->restore(Frames{gap_start + 5}, Frames{gap_start + 9}),
            (Recognition::Range{Frames{gap_end + 5}, Frames{gap_end + 9}}));
  EXPECT_EQ(r->restore(Frames{gap_start - 1}, Frames{gap_start + 9}),
            (Recognition::Range{Frames{gap_start - 1}, Frames{gap_start}}));
  EXPECT_EQ(r->restore(Frames{5}, Frames{5}), std::nullopt);
  EXPECT_EQ(r->restore(r->total, r->total + Frames{1}), std::nullopt);

  std::vector<float> tail(10);
  ASSERT_TRUE(r->read_into(r->total - Frames{10}, tail, numbers));
  EXPECT_EQ(tail.back(), static_cast<float>(15 * cell - 1));

  // Over a left-out silence the read jumps from one piece to the next.
  const Ownership quiet = cells(repeat('A', 10) + repeat('.', 16) + repeat('A', 10));
  auto s = quiet.recognition(0, Frames{0}, Frames{36 * cell}, true, true);
  ASSERT_TRUE(s);
  std::vector<float> across(4);
  ASSERT_TRUE(s->read_into(Frames{15 * cell - 2}, across, numbers));
  EXPECT_EQ(across,
            (std::vector<float>{float(15 * cell - 2), float(15 * cell - 1), float(21 * cell), float(21 * cell + 1)}));

  // Past the end, or an overflowing position, is an invalid range; source
  // failures pass through.
  std::vector<float> one(1);
  EXPECT_EQ(r->read_into(r->total, one, numbers).error(), EngineError(EngineError::InvalidRange{}));
  EXPECT_EQ(r->read_into(Frames::max(), one, numbers).error(), EngineError(EngineError::InvalidRange{}));
  numbers.fail = true;
  EXPECT_EQ(r->read_into(Frames{0}, one, numbers).error(), EngineError(EngineError::TrackNotReady{}));
}

TEST(GuardRecognition, ForeignSpeechAtTheStartHasNoFadeOut) {
  const Ownership o = cells("BBAAAA");
  auto r = o.recognition(0, Frames{0}, Frames{6 * cell}, false, true);
  ASSERT_TRUE(r);
  Ones ones;
  std::vector<float> out(3 * cell);
  ASSERT_TRUE(r->read_source(Frames{0}, out, ones));
  EXPECT_EQ(out[0], 0.0F);
  EXPECT_EQ(out[cell - 1], 0.0F);
  EXPECT_NEAR(out[2 * cell - 1 - cell / 2], 0.5F, 1e-6);  // the fade back in
  EXPECT_FLOAT_EQ(out[2 * cell - 1], 1.0F);
  EXPECT_EQ(out[2 * cell], 1.0F);
}

TEST(GuardGrid, PowerSumsSquaresInDouble) {
  EXPECT_EQ(grid::power({}), 0.0);
  const std::vector<float> samples{0.5F, -0.5F, 1.0F};
  EXPECT_EQ(grid::power(samples), 1.5);
  // 2^24 + 1 has no float of its own.
  const std::vector<float> wide{4096.0F, 1.0F};
  EXPECT_EQ(grid::power(wide), 16777217.0);
}

}  // namespace
}  // namespace dravenil::core::transcript::guard
