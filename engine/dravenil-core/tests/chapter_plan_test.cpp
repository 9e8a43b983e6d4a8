#include "dravenil-core/chapter_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

constexpr SampleRate rate{48000};
using Warn = RuleWarning;

// A chapter at `ms` milliseconds of output (whole milliseconds at 48 kHz).
ChapterSnapshot at(std::uint64_t id, std::string title, std::uint64_t ms, ChapterState state = ChapterState::placed) {
  return ChapterSnapshot{EditId{id}, std::move(title), ChapterAnchor::head(), Frames{ms * 48}, state};
}

std::vector<RuleWarning> warnings(const std::vector<ChapterSnapshot>& chapters, std::uint64_t end_ms = 600'000) {
  return chapter_plan(chapters, Frames{end_ms * 48}, rate).rule_warnings;
}

TEST(ChapterPlan, NoChaptersNoMarksNoWarnings) {
  EXPECT_EQ(chapter_plan({}, Frames{48000}, rate), ChapterPlan{});
  // Chapters after the end alone are only listed as omitted.
  const std::vector<ChapterSnapshot> late{at(1, "Late", 700'000, ChapterState::after_end)};
  const ChapterPlan plan = chapter_plan(late, Frames{48000}, rate);
  EXPECT_TRUE(plan.marks.empty());
  EXPECT_TRUE(plan.rule_warnings.empty());
  EXPECT_EQ(plan.omitted_after_end, std::vector<std::string>{"Late"});
}

TEST(ChapterPlan, MarksListsAndDefaultTitles) {
  const std::vector<ChapterSnapshot> chapters{
      at(1, "Chapter 12", 0),       at(2, "Moved", 200'000, ChapterState::moved_to_cut),
      at(3, "Same ms A", 400'000),  at(4, "Same ms B", 400'000, ChapterState::conflict),
      at(5, "Chapter 1a", 500'000), at(6, "Gone", 0, ChapterState::after_end),
  };
  const ChapterPlan plan = chapter_plan(chapters, Frames{600'000 * 48}, rate);
  const std::vector<ChapterMark> marks{{"Chapter 12", 0, 200'000},
                                       {"Moved", 200'000, 400'000},
                                       {"Same ms A", 400'000, 400'000},
                                       {"Same ms B", 400'000, 500'000},
                                       {"Chapter 1a", 500'000, 600'000}};
  EXPECT_EQ(plan.marks, marks);
  EXPECT_EQ(plan.omitted_after_end, std::vector<std::string>{"Gone"});
  EXPECT_EQ(plan.conflicts, std::vector<std::string>{"Same ms B"});
  EXPECT_EQ(plan.moved_to_cut, (std::vector<MovedChapter>{{"Moved", 200'000}}));
  EXPECT_EQ(plan.default_titles, 1U);
  // The conflict raises no TooClose; 100 s between the last two does.
  EXPECT_EQ(plan.rule_warnings, (std::vector<RuleWarning>{{Warn::TooClose{"Chapter 1a", "Same ms B", 100'000}}}));
  EXPECT_EQ(chapter_plan(std::vector{at(1, "Chapter ", 0)}, Frames{48}, rate).default_titles, 0U);
}

TEST(ChapterPlan, RuleWarningsInOrder) {
  EXPECT_EQ(warnings({at(1, "Intro", 0)}), (std::vector<RuleWarning>{{Warn::FewerThanThree{1}}}));
  EXPECT_EQ(warnings({at(1, "A", 0), at(2, "B", 90'000), at(3, "C", 300'000)}),
            (std::vector<RuleWarning>{{Warn::TooClose{"B", "A", 90'000}}}));
  // A mark after the end does not count towards three.
  EXPECT_EQ(warnings({at(7, "A", 1500), at(2, "B", 200'000), at(3, "C", 900'000, ChapterState::after_end)}),
            (std::vector<RuleWarning>{{Warn::FirstNotAtStart{EditId{7}, "A", 1500}}, {Warn::FewerThanThree{2}}}));

  const std::string title45(45, 'x');
  const std::string title46 = std::string(44, 'x') + "\xC3\xA9\xC3\xA9";  // 46 characters, 48 bytes
  const std::string coffee = "Break \xE2\x98\x95";                        // U+2615
  const std::string accent = "Caf\xC3\xA9";                               // U+00E9
  EXPECT_EQ(warnings({at(1, title45, 0), at(2, title46, 200'000), at(3, coffee, 400'000), at(4, accent, 500'000)}),
            (std::vector<RuleWarning>{
                {Warn::TooClose{accent, coffee, 100'000}}, {Warn::TitleTooLong{title46, 46}}, {Warn::Emoji{coffee}}}));
}

TEST(ChapterPlan, MillisecondsRoundHalfUpAndSaturate) {
  struct Case {
    std::uint64_t frames;
    std::uint32_t rate;
    std::uint64_t ms;
  };
  const Case cases[] = {
      {24, 48000, 1},  // half a millisecond rounds up
      {23, 48000, 0},
      {44100, 44100, 1000},
      {7, 0, 7000},  // rates 0 and 1 count as 1
      {7, 1, 7000},
      {UINT64_MAX, 1, UINT64_MAX},
      {UINT64_MAX, 48000,
       static_cast<std::uint64_t>((static_cast<unsigned __int128>(UINT64_MAX) * 1000 + 24000) / 48000)},
  };
  for (const auto& c : cases) EXPECT_EQ(frames_to_ms(Frames{c.frames}, SampleRate{c.rate}), c.ms) << c.frames;
}

}  // namespace
}  // namespace dravenil::core
