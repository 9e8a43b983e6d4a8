#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "alignment_fixture.h"
#include "dravenil-core/transcript/view/transcript_index.h"
#include "frame_values.h"

namespace dravenil::core {

using namespace transcript::view;
namespace {

using testing::frames;
using testing::pause;

Token engine_word(std::uint32_t i, std::uint64_t start, std::uint64_t end, std::string text) {
  Token token;
  token.ref = TokenRef::engine(TranscriptId{}, i);
  token.text = text;
  token.display_text = std::move(text);
  token.start = frames(start);
  token.end = frames(end);
  return token;
}

std::vector<std::string> texts(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.push_back(t.text);
  return out;
}

// A long word 0..500 reaches into later windows; "cut" is removed by a cut;
// "zero" has no length.
TokenIndex sample_index() {
  std::vector<Token> tokens{engine_word(0, 0, 500, "long"),  engine_word(1, 100, 200, "a"),
                            engine_word(2, 200, 300, "b"),   engine_word(3, 300, 300, "zero"),
                            engine_word(4, 300, 400, "cut"), engine_word(5, 600, 700, "c")};
  tokens[4].cut = CutId(Uuid::random());
  return TokenIndex::make(Revision{7}, std::move(tokens));
}

struct WindowCase {
  const char* name;
  std::uint64_t from, to;
  bool include_cut;
  std::vector<std::string> expected;
};

class TokenIndexView : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TokenIndexView, ListsTheOverlappingTokens) {
  const auto& c = GetParam();
  const auto page = sample_index().view(frames(c.from), frames(c.to), c.include_cut);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->revision, Revision{7});
  EXPECT_EQ(texts(page->tokens), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenIndexView,
                         ::testing::Values(
                             // "a" ends exactly at 200: not listed. The long word started well
                             // before the window and is still found.
                             WindowCase{"ends_at_from_left_out", 200, 250, false, {"long", "b"}},
                             WindowCase{"cut_left_out", 300, 450, false, {"long"}},
                             WindowCase{"cut_asked_for", 300, 450, true, {"long", "cut"}},
                             // A zero-length token at the window's start is not listed, one inside is.
                             WindowCase{"zero_length_at_from", 300, 301, false, {"long"}},
                             WindowCase{"zero_length_inside", 299, 301, false, {"long", "b", "zero"}},
                             WindowCase{"start_at_to_left_out", 550, 600, false, {}},
                             WindowCase{"after_last", 900, 1000, true, {}},
                             WindowCase{"everything", 0, 1000, true, {"long", "a", "b", "zero", "cut", "c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TokenIndexView, EmptyOrInvertedWindowFails) {
  for (std::uint64_t to : {100U, 99U}) {
    const auto page = sample_index().view(frames(100), frames(to), true);
    ASSERT_FALSE(page.has_value());
    EXPECT_TRUE(page.error().is<EngineError::InvalidRange>());
    EXPECT_EQ(page.error().message(), "invalid range: start must precede end within the session");
  }
  EXPECT_TRUE(TokenIndex{}.view(frames(0), frames(1), false).has_value());
}

TEST(TokenIndex, PositionsByExactReference) {
  const TokenIndex index = TokenIndex::make(Revision{1}, {engine_word(0, 0, 10, "a"), pause(10, 20)});
  EXPECT_EQ(index.position(PauseRef{frames(10), frames(20)}), 1U);
  EXPECT_EQ(index.position(PauseRef{frames(10), frames(21)}), std::nullopt);
  EXPECT_EQ(index.position(TokenRef::engine(TranscriptId{}, 1)), std::nullopt);
  EXPECT_EQ(index.longest(), frames(10));
  EXPECT_EQ(TokenIndex{}.longest(), frames(0));
}

// Walks an index through the given token lists, one revision each.
TranscriptIndex advance(TranscriptIndex index, const std::vector<std::vector<Token>>& lists) {
  for (const auto& tokens : lists) {
    auto next = index.next(tokens, false);
    EXPECT_TRUE(next.has_value());
    if (next) index = std::move(*next);
  }
  return index;
}

TEST(TranscriptIndexNext, CountsRevisionsAndSkipsAnUnchangedList) {
  const std::vector<Token> v1{engine_word(0, 0, 10, "a")};
  const TranscriptIndex first = advance(TranscriptIndex{}, {v1});
  EXPECT_EQ(first.current()->revision(), Revision{1});
  EXPECT_FALSE(first.next(v1, false).has_value());
  EXPECT_FALSE(first.next(v1, true).has_value());
}

TEST(TranscriptIndexNext, LeavesTheListWithTheCallerWhenNothingChanged) {
  const std::vector<Token> v1{engine_word(0, 0, 10, "a")};
  const TranscriptIndex first = advance(TranscriptIndex{}, {v1});
  std::vector<Token> same = v1;
  EXPECT_FALSE(first.next_from(same, false).has_value());
  EXPECT_EQ(same, v1);
  std::vector<Token> changed{engine_word(0, 0, 12, "a")};
  const auto second = first.next_from(changed, false);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->current()->tokens(), (std::vector<Token>{engine_word(0, 0, 12, "a")}));
}

TEST(TranscriptIndexNext, KeepsTheNewestDeltasOnly) {
  TranscriptIndex index;
  for (std::uint32_t i = 0; i < 70; ++i) index = advance(index, {{engine_word(0, i, i + 1, "w")}});
  EXPECT_EQ(index.deltas().size(), TranscriptIndex::kept_deltas);
  EXPECT_EQ(index.deltas().front()->revision, Revision{7});
}

TEST(TranscriptIndexChanges, ChangedNewAndRemovedSinceARevision) {
  const std::vector<Token> v1{engine_word(0, 0, 10, "a"), engine_word(1, 10, 20, "b"), pause(20, 30),
                              engine_word(2, 30, 40, "c")};
  // Revision 2: "b" corrected, pause gone, "d" new.
  std::vector<Token> v2{engine_word(0, 0, 10, "a"), engine_word(1, 10, 20, "b"), engine_word(3, 25, 28, "d"),
                        engine_word(2, 30, 40, "c")};
  v2[1].display_text = "B";
  v2[1].corrected = true;
  // Revision 3: "c" changes and changes back is tested below; here "a" goes.
  std::vector<Token> v3(v2.begin() + 1, v2.end());

  const TranscriptIndex index = advance(TranscriptIndex{}, {v1, v2, v3});
  ASSERT_EQ(index.current()->revision(), Revision{3});

  const Changes since1 = index.changes(Revision{1});
  EXPECT_FALSE(since1.full);
  EXPECT_EQ(since1.revision, Revision{3});
  EXPECT_EQ(texts(since1.changed), (std::vector<std::string>{"b", "d"}));  // view order
  // Removed in ViewRef order: tokens before pauses.
  EXPECT_EQ(since1.removed,
            (std::vector<ViewRef>{TokenRef::engine(TranscriptId{}, 0), PauseRef{frames(20), frames(30)}}));

  const Changes since2 = index.changes(Revision{2});
  EXPECT_TRUE(since2.changed.empty());
  EXPECT_EQ(since2.removed, (std::vector<ViewRef>{TokenRef::engine(TranscriptId{}, 0)}));

  // Everything the reader at 0 never saw, and nothing it cannot see now.
  const Changes since0 = index.changes(Revision{0});
  EXPECT_FALSE(since0.full);
  EXPECT_EQ(texts(since0.changed), (std::vector<std::string>{"b", "d", "c"}));
  EXPECT_TRUE(since0.removed.empty());

  const Changes now = index.changes(Revision{3});
  EXPECT_EQ(now, (Changes{{}, {}, Revision{3}, false}));
}

TEST(TranscriptIndexChanges, ChangedAndChangedBackIsNotReported) {
  const std::vector<Token> v1{engine_word(0, 0, 10, "a"), engine_word(1, 10, 20, "b")};
  std::vector<Token> v2 = v1;
  v2[0].display_text = "A";
  const TranscriptIndex index = advance(TranscriptIndex{}, {v1, v2, v1});
  const Changes since1 = index.changes(Revision{1});
  EXPECT_EQ(since1, (Changes{{}, {}, Revision{3}, false}));
  EXPECT_EQ(texts(index.changes(Revision{2}).changed), (std::vector<std::string>{"a"}));
}

TEST(TranscriptIndexChanges, FullWhenTheDeltasCannotAnswer) {
  const std::vector<Token> v1{engine_word(0, 0, 10, "a")};
  const std::vector<Token> v2{engine_word(0, 0, 12, "a")};
  const std::vector<Token> v3{engine_word(0, 0, 14, "a")};
  const TranscriptIndex index = advance(TranscriptIndex{}, {v1, v2});

  // A reader ahead of the index.
  EXPECT_EQ(index.changes(Revision{5}), (Changes{{}, {}, Revision{2}, true}));

  // A wholesale change between the reader and now.
  auto wholesale = index.next(v3, true);
  ASSERT_TRUE(wholesale.has_value());
  EXPECT_TRUE(wholesale->changes(Revision{1}).full);
  EXPECT_TRUE(wholesale->changes(Revision{2}).full);
  EXPECT_FALSE(wholesale->changes(Revision{3}).full);

  // A reader older than the oldest delta kept.
  TranscriptIndex long_run = index;
  for (std::uint32_t i = 0; i < TranscriptIndex::kept_deltas; ++i)
    long_run = advance(long_run, {{engine_word(0, i, 100 + i, "a")}});
  const std::uint64_t now = long_run.current()->revision().value;
  EXPECT_TRUE(long_run.changes(Revision{now - TranscriptIndex::kept_deltas - 1}).full);
  const Changes oldest_kept = long_run.changes(Revision{now - TranscriptIndex::kept_deltas});
  EXPECT_FALSE(oldest_kept.full);
  EXPECT_EQ(oldest_kept.changed.size(), 1U);
}

// What a reader at `then` must be told to reach `now`, worked out from the two
// lists alone (references unique in both).
Changes expected_changes(const std::vector<Token>& then, const std::vector<Token>& now, Revision revision) {
  Changes answer{{}, {}, revision, false};
  for (const Token& token : now) {
    const auto was = std::ranges::find(then, token.ref, &Token::ref);
    if (was == then.end() || !(*was == token)) answer.changed.push_back(token);
  }
  for (const Token& token : then) {
    if (std::ranges::find(now, token.ref, &Token::ref) == now.end()) answer.removed.push_back(token.ref);
  }
  std::ranges::sort(answer.removed);
  return answer;
}

// Revisions that change tokens in place (a cut taken or given back, a
// re-timing) reuse the reference positions of the revision before; mixed
// with revisions that add and drop references, every answer must still be
// what the token lists say.
TEST(TranscriptIndexChanges, InPlaceRevisionsAnswerLikeRebuiltOnes) {
  const CutId cut(Uuid::random());
  std::vector<std::vector<Token>> lists;
  lists.push_back(
      {engine_word(0, 0, 10, "a"), engine_word(1, 10, 20, "b"), pause(20, 30), engine_word(2, 30, 130, "long")});
  lists.push_back(lists.back());
  lists.back()[1].cut = cut;  // in place
  lists.back()[2].cut = cut;
  lists.push_back(lists.back());
  lists.back()[3].end = frames(40);  // in place; the longest token shrinks
  lists.push_back(lists.back());
  lists.back().insert(lists.back().begin() + 1, engine_word(3, 5, 8, "new"));  // a reference added
  lists.push_back(lists.back());
  lists.back()[2].cut.reset();  // in place again, on the rebuilt positions
  lists.push_back(lists.back());
  lists.back().erase(lists.back().begin());  // a reference dropped
  lists.push_back(lists.back());
  lists.back()[0].cut = cut;

  // Once finding the changed places itself, once told where they are.
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "told the places" : "comparing every place");
    TranscriptIndex index;
    for (std::size_t at = 0; at < lists.size(); ++at) {
      std::vector<Token> tokens = lists[at];
      std::vector<std::size_t> touched;
      const auto& before = index.current()->tokens();
      for (std::size_t i = 0; i < tokens.size(); ++i)
        if (i >= before.size() || !(tokens[i] == before[i])) touched.push_back(i);
      auto next = index.next_from(tokens, false, told ? &touched : nullptr);
      ASSERT_TRUE(next.has_value()) << at;
      index = std::move(*next);
      const TokenIndex& now = *index.current();
      SCOPED_TRACE("revision " + std::to_string(now.revision().value));
      for (std::size_t i = 0; i < lists[at].size(); ++i) EXPECT_EQ(now.position(lists[at][i].ref), i);
      EXPECT_EQ(now.position(TokenRef::engine(TranscriptId{}, 9)), std::nullopt);
      Frames longest;
      for (const Token& token : lists[at]) longest = std::max(longest, token.end.saturating_sub(token.start));
      EXPECT_EQ(now.longest(), longest);
      for (std::size_t then = 0; then <= at; ++then)
        EXPECT_EQ(index.changes(Revision{then + 1}), expected_changes(lists[then], lists[at], now.revision()))
            << "since " << then + 1;
      EXPECT_EQ(index.changes(Revision{0}), expected_changes({}, lists[at], now.revision()));
    }
  }
}

TEST(TranscriptIndexChanges, ARepeatedReferenceNamesItsLaterToken) {
  // Only the later of two tokens under one reference is what the reference
  // reads; a change to the earlier one changes nothing a reader can see.
  const std::vector<Token> v1{engine_word(0, 0, 10, "a"), engine_word(0, 10, 20, "b")};
  std::vector<Token> v2 = v1;
  v2[0].display_text = "A";
  const TranscriptIndex index = advance(TranscriptIndex{}, {v1, v2});
  EXPECT_EQ(index.changes(Revision{1}), (Changes{{}, {}, Revision{2}, false}));
  EXPECT_EQ(index.current()->position(v1[0].ref), 1U);
}

}  // namespace
}  // namespace dravenil::core
