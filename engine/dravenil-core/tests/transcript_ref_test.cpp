#include "dravenil-core/transcript_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dravenil::core {

namespace {

const std::string t_text = "00000000-0000-0000-0000-000000000075";
const TranscriptId t = *TranscriptId::parse(t_text);

ViewRef engine_word_ref(std::uint32_t index) { return TokenRef::engine(t, index); }
ViewRef inserted_word_ref(std::uint64_t edit) { return TokenRef::inserted(EditId{edit}); }
ViewRef pause_ref(std::uint64_t start, std::uint64_t end) { return PauseRef{Frames{start}, Frames{end}}; }
ViewRef sound_ref(std::uint64_t start, std::uint64_t end) { return SoundRef{Frames{start}, Frames{end}}; }

TEST(ViewRefJson, WrittenShapesAndRoundTrips) {
  const std::pair<ViewRef, std::string> cases[] = {
      {engine_word_ref(0), R"({"token":{"engine":{"transcript_id":")" + t_text + R"(","index":0}}})"},
      {inserted_word_ref(18446744073709551615ULL), R"({"token":{"inserted":{"edit_id":18446744073709551615}}})"},
      {pause_ref(3, 4), R"({"pause":{"start":3,"end":4}})"},
      {sound_ref(0, 1), R"({"sound":{"start":0,"end":1}})"},
  };
  for (const auto& [ref, text] : cases) {
    EXPECT_EQ(json::to_text(ref), text);
    auto back = json::from_text<ViewRef>(text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, ref);
  }
  EXPECT_EQ(json::to_text(TokenRef::engine(t, 3)), R"({"engine":{"transcript_id":")" + t_text + R"(","index":3}})");
  EXPECT_EQ(json::to_text(PauseRef{Frames{1}, Frames{2}}), R"({"start":1,"end":2})");
}

TEST(ViewRefJson, ReaderAcceptsOtherOrdersArraysAndUnknownMembers) {
  const std::pair<std::string, ViewRef> cases[] = {
      {R"({"token":{"engine":{"index":3,"transcript_id":")" + t_text + R"("}}})", engine_word_ref(3)},
      {R"({"token":{"engine":[")" + t_text + R"(",3]}})", engine_word_ref(3)},
      {R"({"token":{"engine":{"index":3,"transcript_id":")" + std::string("00000000000000000000000000000075") +
           R"("}}})",
       engine_word_ref(3)},
      {R"({"token":{"inserted":[5]}})", inserted_word_ref(5)},
      {R"({"pause":{"start":1,"end":2,"note":"x"}})", pause_ref(1, 2)},
      {R"({"sound":[7,9]})", sound_ref(7, 9)},
  };
  for (const auto& [text, ref] : cases) {
    auto read = json::from_text<ViewRef>(text);
    ASSERT_TRUE(read) << text << ": " << read.error().to_string();
    EXPECT_EQ(*read, ref) << text;
  }
}

TEST(ViewRefJson, RefusedForms) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"token":{"engine":{"transcript_id":")" + t_text + R"(","index":4294967296}}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"pause":{"start":-1,"end":2}})", "invalid value: integer `-1`, expected u64"},
      {R"({"pause":{"start":1.5,"end":2}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"pause":{"start":1}})", "missing field `end`"},
      {R"({"pause":{}})", "missing field `start`"},
      {R"({"token":{"engine":{}}})", "missing field `transcript_id`"},
      {R"({"token":{"inserted":{}}})", "missing field `edit_id`"},
      {R"({"pause":{"start":1,"start":2,"end":3}})", "duplicate field `start`"},
      {"{}", "invalid length 0, expected an object with one member"},
      {R"({"Pause":{"start":1,"end":2}})", "unknown variant `Pause`, expected one of `token`, `pause`, `sound`"},
      {R"({"token":{"word":{}}})", "unknown variant `word`, expected `engine` or `inserted`"},
      {R"("token")", "invalid type: string \"token\", expected a variant with its payload"},
      {R"({"token":"engine"})", "invalid type: string \"engine\", expected a variant with its payload"},
      {R"({"pause":{"start":1,"end":2},"sound":{"start":1,"end":2}})",
       "invalid length 2, expected an object with one member"},
      {R"({"sound":[1]})", "invalid length 1, expected 2 elements"},
      {R"({"sound":[1,2,3]})", "invalid length 3, expected 2 elements"},
      {R"({"token":{"engine":{"transcript_id":"nope","index":1}}})",
       "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 4"},
      {"[]", "invalid type: sequence, expected a variant name or an object with one member"},
  };
  for (const auto& [text, message] : cases) {
    auto read = json::from_text<ViewRef>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().message, message) << text;
  }
}

TEST(ViewRefJson, StoredListsOfReferencesKeptSpansAndRanges) {
  using Kept = std::tuple<ViewRef, Frames, Frames>;
  std::vector<Kept> kept{{engine_word_ref(1), Frames{10}, Frames{20}}, {pause_ref(20, 30), Frames{20}, Frames{25}}};
  std::string text = json::to_text(kept);
  EXPECT_EQ(text, R"([[{"token":{"engine":{"transcript_id":")" + t_text +
                      R"(","index":1}}},10,20],[{"pause":{"start":20,"end":30}},20,25]])");
  EXPECT_EQ(json::from_text<std::vector<Kept>>(text), kept);
  EXPECT_FALSE(json::from_text<std::vector<Kept>>(R"([[{"pause":{"start":1,"end":2}},1]])"));

  using Range = std::pair<Frames, Frames>;
  EXPECT_EQ(json::from_text<std::vector<Range>>("[[1,2],[3,4]]"),
            (std::vector<Range>{{Frames{1}, Frames{2}}, {Frames{3}, Frames{4}}}));
}

TEST(ViewRefOrder, TokensThenPausesThenSoundsThenFields) {
  std::vector<ViewRef> refs{sound_ref(0, 1), inserted_word_ref(5), pause_ref(3, 4), engine_word_ref(2),
                            engine_word_ref(1)};
  std::sort(refs.begin(), refs.end());
  EXPECT_EQ(refs, (std::vector<ViewRef>{engine_word_ref(1), engine_word_ref(2), inserted_word_ref(5), pause_ref(3, 4),
                                        sound_ref(0, 1)}));

  EXPECT_LT(pause_ref(3, 4), pause_ref(3, 5));
  EXPECT_LT(pause_ref(2, 9), pause_ref(3, 4));
  // Engine words order by transcript bytes before index.
  ViewRef later_transcript = TokenRef::engine(*TranscriptId::parse("00000000-0000-0000-0000-000000000076"), 0);
  EXPECT_LT(engine_word_ref(99), later_transcript);
  EXPECT_LT(engine_word_ref(99), inserted_word_ref(0));
}

TEST(ViewRefOrder, EqualityAndHashingSeparateKinds) {
  EXPECT_NE(pause_ref(1, 2), sound_ref(1, 2));
  std::unordered_set<ViewRef> set{pause_ref(1, 2), sound_ref(1, 2), engine_word_ref(1), inserted_word_ref(1),
                                  pause_ref(1, 2)};
  EXPECT_EQ(set.size(), 4U);
  EXPECT_TRUE(set.contains(sound_ref(1, 2)));
  std::unordered_set<TokenRef> tokens{TokenRef::engine(t, 1), TokenRef::inserted(EditId{1})};
  EXPECT_EQ(tokens.size(), 2U);
}

}  // namespace
}  // namespace dravenil::core
