#include "dravenil-core/group_intent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

const std::string track_text = "00000000-0000-0000-0000-00000000007a";
const std::string transcript_text = "00000000-0000-0000-0000-000000000075";
const std::string model_text(64, 'c');

GroupIntent whisper_run() {
  return GroupIntent{
      GroupChoice{OperationKind::run, Engine::whisper, *Locale::make("en-US"), ModelId::from_hex(model_text), true},
      {{*TrackId::parse(track_text), TranscriptId::parse(transcript_text).value()},
       {*TrackId::parse("00000000-0000-0000-0000-00000000007b"), std::nullopt}},
      *Uuid::parse("00000000-0000-0000-0000-0000000000a7"),
  };
}

TEST(GroupIntentJson, WritesTheChoiceFlatThenMembersAndAttempt) {
  EXPECT_EQ(json::to_text(whisper_run()), R"({"kind":"Run","engine":"whisper","locale":"en-US","model":")" +
                                              model_text + R"(","keep_edits":true,"members":[[")" + track_text +
                                              R"(",")" + transcript_text +
                                              R"("],["00000000-0000-0000-0000-00000000007b",null]],)"
                                              R"("attempt":"00000000-0000-0000-0000-0000000000a7"})");
  const GroupIntent bare{
      GroupChoice{OperationKind::add_files, Engine::apple, *Locale::make("x"), std::nullopt, false}, {}, std::nullopt};
  EXPECT_EQ(json::to_text(bare), R"({"kind":"AddFiles","engine":"apple","locale":"x","model":null,"keep_edits":false,)"
                                 R"("members":[],"attempt":null})");
  for (const auto& intent : {whisper_run(), bare})
    EXPECT_EQ(json::from_text<GroupIntent>(json::to_text(intent)), intent);
}

TEST(GroupIntentJson, ReaderRules) {
  const std::string members = R"("members":[[")" + track_text + R"(",null]])";
  const std::string base = R"("kind":"Remaining","engine":"apple","locale":"de_DE","keep_edits":false,)" + members;
  // Missing optional members read as none; members of nobody's are ignored.
  auto read = json::from_text<GroupIntent>("{" + base + R"(,"later":[1,2]})");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->choice.kind, OperationKind::remaining);
  EXPECT_EQ(read->choice.model, std::nullopt);
  EXPECT_EQ(read->attempt, std::nullopt);
  EXPECT_EQ(read->members.size(), 1U);

  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> refused{
      {R"({"kind":"Remaining","engine":"apple","locale":"de_DE","keep_edits":false})", "missing field `members`"},
      {"{" + base + R"(,"kind":"Run"})", "duplicate field `kind`"},
      {R"({"kind":"remaining","engine":"apple","locale":"de_DE","keep_edits":false,)" + members + "}",
       "unknown variant `remaining`, expected one of `Remaining`, `AddFiles`, `Run`"},
      {R"({"kind":"Run","engine":"Apple","locale":"de_DE","keep_edits":false,)" + members + "}",
       "unknown variant `Apple`, expected `apple` or `whisper`"},
      {R"({"kind":"Run","engine":"apple","locale":"de DE","keep_edits":false,)" + members + "}",
       "not a locale identifier"},
      {"{" + base + R"(,"model":"abc"})", "not a model id (64 hex characters)"},
      {R"({"kind":"Run","engine":"apple","locale":"de","keep_edits":false,"members":[[")" + track_text + R"("]]})",
       "invalid length 1, expected 2 elements"},
  };
  for (const auto& c : refused) {
    auto result = json::from_text<GroupIntent>(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
    EXPECT_GT(result.error().line, 0U);
  }
}

}  // namespace
}  // namespace dravenil::core
