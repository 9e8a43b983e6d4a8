#include "dravenil-core/engine_error.h"
#include "dravenil-core/programme_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {

using namespace edl;
namespace {

// Kept [0, 100), a cut [100, 200) with a 20-frame crossfade, kept [200, 400):
// plain 0..90 at 0, crossfade 90→190 over 20 at 90, plain from 210 at 110.
Runs one_crossfade() {
  Playlist playlist{{}, {Join{Frames{90}, Frames{100}, Frames{200}, Frames{20}}}, Frames{300}};
  return Runs::make(playlist);
}

// Each piece as text, its frames filled with 1 so the zeroed tail shows.
struct Recorder {
  std::vector<std::string> pieces;
  bool fail_on_crossfade = false;

  Result<void> operator()(const PlainPiece& p) {
    pieces.push_back("plain " + std::to_string(p.source.value) + " x" + std::to_string(p.out.size()));
    for (float& x : p.out) x = 1.0f;
    return {};
  }
  Result<void> operator()(const CrossfadePiece& p) {
    if (fail_on_crossfade) return std::unexpected(EngineError::InvalidRange{});
    pieces.push_back("fade " + std::to_string(p.outgoing.value) + "/" + std::to_string(p.incoming.value) + " at " +
                     std::to_string(p.offset.value) + " of " + std::to_string(p.length.value) + " x" +
                     std::to_string(p.out.size()));
    for (float& x : p.out) x = 1.0f;
    return {};
  }
};

TEST(ProgrammeWalk, PiecesFollowTheRunsFromAnyFrame) {
  struct Case {
    std::uint64_t from;
    std::size_t count;
    std::vector<std::string> pieces;
    std::size_t filled;
  };
  const std::vector<Case> cases{
      {0, 10, {"plain 0 x10"}, 10},
      {80, 50, {"plain 80 x10", "fade 90/190 at 0 of 20 x20", "plain 210 x20"}, 50},
      {95, 10, {"fade 95/195 at 5 of 20 x10"}, 10},
      {290, 20, {"plain 390 x10"}, 10},  // the last 10 frames lie past the end
      {300, 5, {}, 0},
      {5000, 5, {}, 0},
  };
  const Runs runs = one_crossfade();
  for (const Case& c : cases) {
    Recorder recorder;
    std::vector<float> out(c.count, 7.0f);
    ASSERT_TRUE(runs.render(Frames{c.from}, out, recorder)) << c.from;
    EXPECT_EQ(recorder.pieces, c.pieces) << c.from;
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], i < c.filled ? 1.0f : 0.0f) << c.from << " frame " << i;
  }
}

TEST(ProgrammeWalk, AnEmptyProgrammeIsSilence) {
  const Runs runs = Runs::make(Playlist{{}, {}, Frames{0}});
  Recorder recorder;
  std::vector<float> out(8, 3.0f);
  ASSERT_TRUE(runs.render(Frames{0}, out, recorder));
  EXPECT_TRUE(recorder.pieces.empty());
  EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

TEST(ProgrammeWalk, TheReadersErrorEndsTheWalk) {
  const Runs runs = one_crossfade();
  Recorder recorder;
  recorder.fail_on_crossfade = true;
  std::vector<float> out(200);
  auto result = runs.render(Frames{0}, out, recorder);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<EngineError::InvalidRange>());
  EXPECT_EQ(recorder.pieces, (std::vector<std::string>{"plain 0 x90"}));
}

}  // namespace
}  // namespace dravenil::core
