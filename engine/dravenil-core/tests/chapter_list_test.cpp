#include "dravenil-core/chapter_list.h"
#include "dravenil-core/chapter_marks.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-testing/ids.h"
#include "frame_values.h"
#include "history_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {

using namespace edl;
namespace {

using testing::frames;
using testing::kept;
using testing::record;

const TrackId kTrack = *TrackId::parse("00112233-4455-6677-8899-aabbccddeeff");

using dravenil::test::request;

ChapterAnchor word_at(std::uint64_t start) { return ChapterAnchor::word(kTrack, frames(start)); }

NewEdit add(std::string title, ChapterAnchor anchor = ChapterAnchor::head()) {
  return NewEdit{EditPayload{ChapterAddPayload{{}, std::move(anchor), std::move(title)}}};
}
NewEdit rename(std::uint64_t chapter, std::string title) {
  return NewEdit{EditPayload{ChapterRenamePayload{{}, EditId{chapter}, std::move(title)}}};
}
NewEdit remove(std::uint64_t chapter) { return NewEdit{EditPayload{ChapterRemovePayload{{}, EditId{chapter}}}}; }

TEST(ChapterReplay, NoChapterRowsGiveNothing) {
  History h;
  EXPECT_TRUE(h.chapters().empty());
  const Timeline t = kept({{frames(0), frames(48000)}});
  EXPECT_TRUE(chapter_list(h.chapters(), t, SampleRate{48000}).empty());
  EXPECT_EQ(default_title({}, ChapterAnchor::head(), t), "Chapter 1");
}

TEST(ChapterReplay, FollowsRenamesRemovesAndUndo) {
  History h;
  record(h, 1, {add("Intro")});
  const EditId intro = h.cursor_seq();
  record(h, 2, {rename(intro.value, "Opening")});
  record(h, 3, {remove(intro.value)});
  EXPECT_TRUE(h.chapters().empty());
  ASSERT_FALSE(h.live_chapter(intro));
  EXPECT_TRUE(h.live_chapter(intro).error().get_if<EngineError::ChapterRemoved>());

  ASSERT_TRUE(h.undo());
  auto chapters = h.chapters();
  ASSERT_EQ(chapters.size(), 1u);
  EXPECT_EQ(chapters[0], (ChapterRecord{intro, "Opening", ChapterAnchor::head()}));
  EXPECT_EQ(*h.live_chapter(intro), chapters[0]);
}

TEST(ChapterReplay, AChapterOfAnUndoneBatchIsUnknownNotRemoved) {
  History h;
  record(h, 1, {add("Intro")});
  const EditId intro = h.cursor_seq();
  ASSERT_TRUE(h.undo());
  auto found = h.live_chapter(intro);
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().get_if<EngineError::UnknownChapter>());
  // A rename of a chapter that is not live at its row changes nothing.
  History other;
  record(other, 1, {rename(7, "Nothing")});
  EXPECT_TRUE(other.chapters().empty());
}

TEST(ChapterPlace, AnchorsOnTheOutputTimeline) {
  // 48 kHz: a 10 s cut at 480000, and a cut that reaches the session's end.
  const Timeline t = kept({{frames(0), frames(480000)}, {frames(960000), frames(1440000)}});
  struct Case {
    ChapterAnchor anchor;
    ChapterPlace expected;
  };
  const std::vector<Case> cases = {
      {ChapterAnchor::head(), {frames(0), ChapterState::placed}},
      {word_at(1000), {frames(1000), ChapterState::placed}},
      {word_at(480000), {frames(480000), ChapterState::moved_to_cut}},  // the first frame of a cut
      {word_at(600000), {frames(480000), ChapterState::moved_to_cut}},
      {word_at(960000), {frames(480000), ChapterState::placed}},
      {word_at(1440000), {frames(960000), ChapterState::after_end}},
      {word_at(2000000), {frames(960000), ChapterState::after_end}},
  };
  for (const auto& c : cases) EXPECT_EQ(place(c.anchor, t), c.expected);
  EXPECT_EQ(place(ChapterAnchor::head(), Timeline{}), (ChapterPlace{frames(0), ChapterState::after_end}));
}

TEST(ChapterList, MarksChaptersInOneMillisecondAsConflicts) {
  // Output length 48020 at 48 kHz; the kept range starts at source 0.
  const Timeline t = kept({{frames(0), frames(48020)}, {frames(50000), frames(50000)}});
  const std::vector<ChapterRecord> records = {
      {EditId{1}, "A", word_at(47990)},
      {EditId{2}, "B", word_at(48010)},
      {EditId{3}, "C", word_at(49000)},  // in the cut at the end: after the end
      {EditId{4}, "D", ChapterAnchor::head()},
  };
  const auto list = chapter_list(records, t, SampleRate{48000});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, EditId{4});
  EXPECT_EQ(list[0].state, ChapterState::placed);
  EXPECT_EQ(list[1].state, ChapterState::conflict);
  EXPECT_EQ(list[2].state, ChapterState::conflict);
  EXPECT_EQ(list[3].id, EditId{3});
  EXPECT_EQ(list[3].out_time, frames(48020));
  EXPECT_EQ(list[3].state, ChapterState::after_end);
}

TEST(ChapterList, EqualTimesKeepTheOrderOfAdding) {
  const Timeline t = kept({{frames(0), frames(48000)}});
  const std::vector<ChapterRecord> records = {
      {EditId{5}, "Later", ChapterAnchor::head()},
      {EditId{2}, "Earlier", ChapterAnchor::head()},
  };
  const auto list = chapter_list(records, t, SampleRate{0});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, EditId{2});
  EXPECT_EQ(list[1].id, EditId{5});
  EXPECT_EQ(default_title(list, ChapterAnchor::head(), t), "Chapter 3");
}

TEST(ChapterTitle, TrimsAndRefusesBreaks) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"  Intro  ", "Intro"},
      {"\t Q\tA \xE2\x80\x83", "Q\tA"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"Part\none", std::nullopt},
      {"Part\rone", std::nullopt},
      {"Part\xE2\x80\xA8one", std::nullopt},
      {"Part\xE2\x80\xA9one", std::nullopt},
      {std::string("Part\0one", 8), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(checked_title(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace dravenil::core

namespace dravenil::core {
namespace {

ChapterSnapshot marked(std::uint64_t id, const char* title, ChapterState state) {
  return ChapterSnapshot{EditId{id}, title, ChapterAnchor::head(), Frames{0}, state};
}

TEST(ChapterMarks, KeptChaptersRunToTheNextAndTheRestAreReported) {
  const std::vector<ChapterSnapshot> chapters{
      marked(1, "Intro", ChapterState::placed),       marked(2, "Clash A", ChapterState::conflict),
      marked(3, "Clash B", ChapterState::conflict),   marked(4, "Gone", ChapterState::after_end),
      marked(5, "Moved", ChapterState::moved_to_cut),
  };
  const std::vector<std::uint64_t> kept_ms{0, 90000, 90000, 400000};
  const ChapterLists lists = chapter_lists(chapters, kept_ms, 600000);
  EXPECT_EQ(
      lists.marks,
      (std::vector<ChapterMark>{
          {"Intro", 0, 90000}, {"Clash A", 90000, 90000}, {"Clash B", 90000, 400000}, {"Moved", 400000, 600000}}));
  EXPECT_EQ(lists.past_end, std::vector<std::string>{"Gone"});
  EXPECT_EQ(lists.clashing, (std::vector<std::string>{"Clash A", "Clash B"}));
  EXPECT_EQ(lists.moved, (std::vector<MovedChapter>{{"Moved", 400000}}));

  const std::vector<ChapterSnapshot> one{marked(1, "Only", ChapterState::placed)};
  const std::vector<std::uint64_t> at{5000};
  EXPECT_EQ(chapter_lists(one, at, 60000).marks, (std::vector<ChapterMark>{{"Only", 5000, 60000}}));
}

}  // namespace
}  // namespace dravenil::core
