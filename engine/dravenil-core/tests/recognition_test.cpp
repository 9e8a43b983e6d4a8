#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dravenil-core/transcript/guard/recognition.h"

namespace dravenil::core::transcript::guard {
namespace {

constexpr std::uint32_t kRate = 48000;

FrameSpan span(std::uint64_t from, std::uint64_t to) { return FrameSpan{Frames{from}, Frames{to}}; }

TEST(RecognitionCut, RemovesTheMiddleOfLongPausesAndSounds) {
  const Recognition window(Frames{96000}, Frames{480000}, kRate);
  struct Case {
    const char* name;
    FrameSpan range;
    TokenKind kind;
    std::optional<FrameSpan> removal;
  };
  const Case cases[] = {
      {"a short pause stays", span(100000, 114399), TokenKind::pause, std::nullopt},
      {"a 300 ms pause leaves an empty removal", span(100000, 114400), TokenKind::pause, std::nullopt},
      {"a longer pause loses its middle", span(100000, 120000), TokenKind::pause, span(107200, 112800)},
      {"a pause at the window's start", span(0, 20000), TokenKind::pause, span(2400, 12800)},
      {"a pause reaching the window's end", span(460000, 480000), TokenKind::pause, span(467200, 477600)},
      {"a sound of one second stays", span(0, 48000), TokenKind::sound, std::nullopt},
      {"a longer sound loses its middle", span(10000, 82000), TokenKind::sound, span(34000, 58000)},
      {"a word is never cut", span(0, 200000), TokenKind::word, std::nullopt},
      {"a filler is never cut", span(0, 200000), TokenKind::filler, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(window.cut(c.range, c.kind), c.removal) << c.name;
}

TEST(RecognitionRestore, MapsRecognizedTimesBackOntoTheWindow) {
  Recognition whole(Frames{0}, Frames{1000}, kRate);
  whole.finish(Frames{0});
  EXPECT_EQ(whole.total(), Frames{1000});
  EXPECT_EQ(whole.restore(span(10, 20)), span(10, 20));

  // Removals [100, 300) and [500, 600): kept [0, 100), [300, 500), [600, 1000).
  Recognition cut(Frames{0}, Frames{1000}, kRate);
  Frames last{0};
  for (const FrameSpan removal : {span(100, 300), span(500, 600)}) {
    cut.keep({last, removal.from});
    last = removal.to;
  }
  cut.finish(last);
  EXPECT_EQ(cut.kept(), (std::vector<KeptRange>{{Frames{0}, Frames{100}, Frames{0}},
                                                {Frames{300}, Frames{500}, Frames{100}},
                                                {Frames{600}, Frames{1000}, Frames{300}}}));
  EXPECT_EQ(cut.total(), Frames{700});
  EXPECT_EQ(cut.restore(span(150, 250)), span(350, 450));
  // A word straddling the removal ends where its kept range ends.
  EXPECT_EQ(cut.restore(span(250, 350)), span(450, 500));
  EXPECT_EQ(cut.restore(span(700, 710)), std::nullopt);
  EXPECT_EQ(cut.restore(span(20, 20)), std::nullopt);
}

}  // namespace
}  // namespace dravenil::core::transcript::guard
