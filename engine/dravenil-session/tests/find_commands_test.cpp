// Find over the published transcript and replace-all as one batch of
// corrections.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "transcript/shared.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using dravenil::test::request;
using transcript::ReplaceAllCommand;

// Track "a": "word0" [0, 50), "word1" [150, 200) at 100 Hz.
class FindCommands : public CommandSession {
 protected:
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
    start();
  }

  core::Revision revision() const { return session->core().shared().epoch()->tokens->revision(); }
  core::TokenRef word(std::uint32_t index) const { return core::TokenRef::engine(transcript, index); }

  std::string text_of(std::uint32_t index) const {
    const core::Token* token = session->core().shared().epoch()->tokens->get(word(index));
    return token ? std::string(token->own_text()) : std::string();
  }

  ReplaceAllCommand replace(std::uint8_t req, std::string query, std::string replacement) const {
    return ReplaceAllCommand{request(req), revision(), std::move(query), {}, std::move(replacement)};
  }

  core::TrackId track;
};

TEST_F(FindCommands, FindListsMatchesAsViewPlaces) {
  auto found = session->find(revision(), "word", {}, std::nullopt, std::nullopt);
  ASSERT_TRUE(found.has_value()) << found.error().message();
  EXPECT_EQ(found->revision, revision());
  EXPECT_EQ(found->count, 2U);
  ASSERT_EQ(found->matches.size(), 2U);
  EXPECT_EQ(found->matches[1].first, (transcript::FindPlace{word(1), 0}));
  EXPECT_EQ(found->matches[1].last, (transcript::FindPlace{word(1), 4}));

  // A span of the second word lists its match alone; the count stays whole.
  auto spanned = session->find(revision(), "word", {}, transcript::FindSpan{word(1), word(1)},
                               transcript::FindFrom{{word(1), 0}, transcript::FindDirection::Before});
  ASSERT_TRUE(spanned.has_value());
  EXPECT_EQ(spanned->count, 2U);
  EXPECT_EQ(spanned->matches.size(), 1U);
  ASSERT_TRUE(spanned->nearest.has_value());
  EXPECT_EQ(spanned->nearest->first.token, core::ViewRef(word(0)));
}

TEST_F(FindCommands, FindRefusals) {
  const core::Revision now = revision();
  struct Case {
    core::Revision revision;
    std::optional<transcript::FindSpan> span;
    std::optional<transcript::FindFrom> from;
    EngineError error;
  };
  const core::TokenRef unknown = core::TokenRef::inserted(core::EditId{99});
  const std::vector<Case> cases{
      {core::Revision{now.value + 1}, std::nullopt, std::nullopt, EngineError::InvalidRange{}},
      {core::Revision{now.value - 1}, std::nullopt, std::nullopt, EngineError::StaleToken{}},
      {now, transcript::FindSpan{word(1), word(0)}, std::nullopt, EngineError::InvalidRange{}},
      {now, transcript::FindSpan{word(0), unknown}, std::nullopt, EngineError::UnknownToken{}},
      {now, std::nullopt, transcript::FindFrom{{unknown, 0}, {}}, EngineError::UnknownToken{}},
  };
  for (const Case& c : cases) {
    auto found = session->find(c.revision, "word", {}, c.span, c.from);
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error(), c.error);
  }
}

TEST_F(FindCommands, ReplaceAllCorrectsEveryWordOnceAsOneBatch) {
  auto replaced = session->replace_all(replace(1, "or", "OR"));
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message();
  EXPECT_EQ(replaced->changed, 2U);
  EXPECT_EQ(text_of(0), "wORd0");
  EXPECT_EQ(text_of(1), "wORd1");
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'correct'"), 2);

  // The same request corrects nothing more and answers the same count.
  auto again = session->replace_all(replace(1, "or", "OR"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->changed, 2U);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 2);

  // One undo takes the whole replace-all back.
  ASSERT_TRUE(session->undo().has_value());
  EXPECT_EQ(text_of(0), "word0");
  EXPECT_EQ(text_of(1), "word1");
}

TEST_F(FindCommands, ReplaceAllWordRules) {
  auto twice = session->replace_all(replace(1, "o", "00"));
  ASSERT_TRUE(twice.has_value()) << twice.error().message();
  EXPECT_EQ(twice->changed, 2U);
  EXPECT_EQ(text_of(0), "w00rd0");

  // A match across two words, and a replacement equal to the match, change nothing.
  for (const auto& [query, replacement] :
       std::vector<std::pair<std::string, std::string>>{{"w00rd0 w00rd1", "x"}, {"rd", "rd"}}) {
    auto none = session->replace_all(ReplaceAllCommand{request(2), revision(), query, {}, replacement});
    ASSERT_TRUE(none.has_value()) << none.error().message();
    EXPECT_EQ(none->changed, 0U);
  }
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 2);
}

// Both matches of the word go into its one correction, each spliced after a
// character that takes two UTF-16 units.
TEST_F(FindCommands, ReplaceAllSplicesAfterCharactersOutsideTheBasicPlane) {
  ASSERT_TRUE(session->correct(request(1), revision(), word(0), "😀ab😀ab").has_value());
  auto replaced = session->replace_all(replace(2, "ab", "c"));
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message();
  EXPECT_EQ(replaced->changed, 1U);
  EXPECT_EQ(text_of(0), "😀c😀c");
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'correct'"), 2);
}

TEST_F(FindCommands, ReplaceAllRefusals) {
  const core::Revision now = revision();
  struct Case {
    core::Revision revision;
    std::string replacement;
    EngineError error;
  };
  for (const Case& c : std::vector<Case>{{now, "", EngineError::InvalidCorrection{}},
                                         {core::Revision{now.value + 1}, "x", EngineError::InvalidRange{}},
                                         {core::Revision{now.value - 1}, "x", EngineError::StaleToken{}}}) {
    auto answer = session->replace_all(ReplaceAllCommand{request(1), c.revision, "word", {}, c.replacement});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 0);
}

}  // namespace
}  // namespace dravenil::session::testing
