// The chapter commands of an open session: each records one edit as the
// batch of its request id, and the snapshot's chapter list follows.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-core/chapter_snapshot.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"

namespace dravenil::session::testing {
namespace {

using core::ChapterAnchor;
using core::EngineError;
using core::Frames;
using dravenil::test::request;

class ChapterCommands : public CommandSession {
 protected:
  // Track "a": 300 frames at 100 Hz.
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
    start();
  }

  ChapterAnchor at(std::uint64_t frame) const { return ChapterAnchor::word(track, Frames{frame}); }

  std::vector<std::string> titles() {
    std::vector<std::string> seen;
    const auto snapshot = session->snapshot();
    EXPECT_TRUE(snapshot.has_value());
    if (!snapshot) return seen;
    for (const auto& chapter : snapshot->chapters) seen.push_back(chapter.title);
    return seen;
  }

  core::EditId add(std::uint8_t req, ChapterAnchor anchor, std::optional<std::string_view> title = std::nullopt) {
    auto added = session->add_chapter(request(req), anchor, title);
    EXPECT_TRUE(added.has_value()) << added.error().message();
    return added ? added->chapter_id : core::EditId{0};
  }

  core::TrackId track;
};

TEST_F(ChapterCommands, DefaultTitlesCountTheChaptersUpToTheNewOne) {
  const core::EditId first = add(1, at(100));
  EXPECT_EQ(first, core::EditId{1});
  add(2, at(200));
  add(3, ChapterAnchor::head());
  // Sorted by output time: head, 100, 200.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Chapter 1", "Chapter 1", "Chapter 2"}));
  const auto chapters = session->snapshot()->chapters;
  EXPECT_EQ(chapters[1].id, first);
  EXPECT_EQ(chapters[1].out_time, Frames{100});
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'chapter_add'"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 0);
}

TEST_F(ChapterCommands, RenameMoveAndRemoveFollowTheChapter) {
  const core::EditId id = add(1, at(100), "  Intro  ");
  EXPECT_EQ(titles(), std::vector<std::string>{"Intro"});
  ASSERT_TRUE(session->rename_chapter(request(2), id, " Opening\t").has_value());
  auto moved = session->move_chapter(request(3), id, at(250));
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  ASSERT_EQ(moved->chapters.size(), 1U);
  EXPECT_EQ(moved->chapters[0].title, "Opening");
  EXPECT_EQ(moved->chapters[0].anchor, at(250));
  auto removed = session->remove_chapter(request(4), id);
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(removed->chapters.empty());
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 4);
  // Liveness is checked before the title: a removed chapter is ChapterRemoved
  // even with a title that would be refused.
  const EngineError gone = EngineError::ChapterRemoved{};
  EXPECT_EQ(session->rename_chapter(request(5), id, "").error(), gone);
  EXPECT_EQ(session->move_chapter(request(6), id, at(0)).error(), gone);
  EXPECT_EQ(session->remove_chapter(request(7), id).error(), gone);
  EXPECT_EQ(session->rename_chapter(request(8), core::EditId{99}, "x").error(),
            EngineError(EngineError::UnknownChapter{}));
}

TEST_F(ChapterCommands, RefusedAnchorsAndTitlesRecordNothing) {
  const core::EditId id = add(1, ChapterAnchor::head());
  const EngineError bad_anchor = EngineError::InvalidAnchor{};
  const EngineError bad_title = EngineError::InvalidSetting{core::SettingName::chapter_title};
  const ChapterAnchor elsewhere = ChapterAnchor::word(imported_row("elsewhere", 1000).id, Frames{0});
  EXPECT_EQ(session->add_chapter(request(2), at(300), std::nullopt).error(), bad_anchor);
  EXPECT_EQ(session->add_chapter(request(3), elsewhere, std::nullopt).error(), bad_anchor);
  EXPECT_EQ(session->move_chapter(request(4), id, at(300)).error(), bad_anchor);
  EXPECT_EQ(session->add_chapter(request(5), at(299), "   ").error(), bad_title);
  EXPECT_EQ(session->add_chapter(request(6), at(299), "Part\none").error(), bad_title);
  EXPECT_EQ(session->rename_chapter(request(7), id, "a\u2029b").error(), bad_title);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 1);
  // A title has no length limit.
  add(8, at(299), std::string(5000, 'x'));
}

TEST_F(ChapterCommands, ARepeatedRequestAnswersFromItsBatch) {
  const core::EditId id = add(1, at(100));
  auto again = session->add_chapter(request(1), at(200), "Other");
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->chapter_id, id);
  EXPECT_EQ(titles(), std::vector<std::string>{"Chapter 1"});
  ASSERT_TRUE(session->rename_chapter(request(2), id, "One").has_value());
  ASSERT_TRUE(session->rename_chapter(request(2), id, "Two").has_value());
  EXPECT_EQ(titles(), std::vector<std::string>{"One"});

  const EngineError reused = EngineError::RequestIdReused{request(1)};
  EXPECT_EQ(session->rename_chapter(request(1), id, "x").error(), reused);
  EXPECT_EQ(session->remove_chapter(request(1), id).error(), reused);
  // A stored request of another command is no chapter's.
  ASSERT_TRUE(session->create_participant(request(3), "Ann", "red").has_value());
  EXPECT_EQ(session->add_chapter(request(3), at(0), std::nullopt).error(),
            EngineError(EngineError::RequestIdReused{request(3)}));
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 2);
}

TEST_F(ChapterCommands, AClosedSessionRefusesThem) {
  ASSERT_TRUE(session->close().has_value());
  const EngineError unknown = EngineError::UnknownSession{};
  EXPECT_EQ(session->add_chapter(request(1), ChapterAnchor::head(), std::nullopt).error(), unknown);
  EXPECT_EQ(session->remove_chapter(request(2), core::EditId{1}).error(), unknown);
}

}  // namespace
}  // namespace dravenil::session::testing
