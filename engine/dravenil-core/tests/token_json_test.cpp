#include "dravenil-core/token.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace dravenil::core {
namespace {

using test::id_ending;

const std::string transcript_text = "00000000-0000-0000-0000-000000000075";

Token engine_word() {
  Token word;
  word.ref = TokenRef::engine(id_ending<TranscriptId>(0x75), 4);
  word.track = id_ending<TrackId>(0x7a);
  word.kind = TokenKind::word;
  word.text = "hello";
  word.display_text = "Hello,";
  word.own_text_bytes = 5;
  word.own_text_utf16 = 5;
  word.word_count = 1;
  word.corrected = true;
  word.start = Frames{480};
  word.end = Frames{9600};
  word.speaker = SpeakerAttribution{AttributionState::suggested,
                                    id_ending<ParticipantId>(1),
                                    id_ending<SpeakerRunId>(2),
                                    {id_ending<ParticipantId>(1)},
                                    AttachmentReason::exclusive_majority};
  word.confidence = 0.5F;
  word.cut = id_ending<CutId>(3);
  word.paragraph_break = true;
  return word;
}

TEST(TokenJson, AllSixteenKeysInByteOrder) {
  EXPECT_EQ(json::to_text(engine_word()),
            R"({"confidence":0.5,"corrected":true,"cut":"00000000-0000-0000-0000-000000000003",)"
            R"("display_text":"Hello,","end":9600,"inserted":false,"kind":"word","own_text_bytes":5,)"
            R"("own_text_utf16":5,"paragraph_break":true,)"
            R"("ref":{"token":{"engine":{"index":4,"transcript_id":")" +
                transcript_text +
                R"("}}},)"
                R"("speaker":{"candidates":["00000000-0000-0000-0000-000000000001"],)"
                R"("participant":"00000000-0000-0000-0000-000000000001","reason":"exclusive_majority",)"
                R"("run_id":"00000000-0000-0000-0000-000000000002","state":"suggested"},)"
                R"("start":480,"text":"hello","track":"00000000-0000-0000-0000-00000000007a","word_count":1})");
  // On its own the same reference keeps its declared order.
  EXPECT_EQ(json::to_text(engine_word().ref),
            R"({"token":{"engine":{"transcript_id":")" + transcript_text + R"(","index":4}}})");
}

TEST(TokenJson, PausesInsertedWordsAndConfidences) {
  Token pause;
  pause.ref = PauseRef{Frames{10}, Frames{20}};
  pause.kind = TokenKind::pause;
  pause.start = Frames{10};
  pause.end = Frames{20};
  const std::string pause_text = json::to_text(pause);
  EXPECT_TRUE(pause_text.starts_with(R"({"confidence":null,"corrected":false,"cut":null,)")) << pause_text;
  EXPECT_NE(pause_text.find(R"("kind":"pause")"), std::string::npos);
  EXPECT_NE(pause_text.find(R"("ref":{"pause":{"end":20,"start":10}})"), std::string::npos);
  EXPECT_NE(pause_text.find(R"("speaker":{"candidates":[],"participant":null,"reason":null,"run_id":null,)"
                            R"("state":"not_analyzed"})"),
            std::string::npos);
  EXPECT_TRUE(pause_text.ends_with(R"("track":null,"word_count":0})")) << pause_text;

  Token inserted = engine_word();
  inserted.ref = TokenRef::inserted(EditId{12});
  inserted.inserted = true;
  inserted.confidence.reset();
  const std::string inserted_text = json::to_text(inserted);
  EXPECT_NE(inserted_text.find(R"("ref":{"token":{"inserted":{"edit_id":12}}})"), std::string::npos);
  EXPECT_TRUE(inserted_text.starts_with(R"({"confidence":null,)"));

  // The float widened to double, and null when not finite.
  Token word = engine_word();
  word.confidence = 0.9F;
  EXPECT_TRUE(json::to_text(word).starts_with(R"({"confidence":0.8999999761581421,)"));
  word.confidence = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(json::to_text(word).starts_with(R"({"confidence":null,)"));
}

TEST(JsonSortKeys, SortsNestedObjectsByUnsignedBytes) {
  auto document = json::parse(R"({"b":[{"z":1,"a":2}],"\u00e9":0,"a":{"y":1,"x":{"d":1,"c":2}}})");
  ASSERT_TRUE(document);
  json::Value value = document->value();
  json::sort_keys(value);
  EXPECT_EQ(json::dump(value), "{\"a\":{\"x\":{\"c\":2,\"d\":1},\"y\":1},\"b\":[{\"a\":2,\"z\":1}],\"\xC3\xA9\":0}");
}

}  // namespace
}  // namespace dravenil::core
