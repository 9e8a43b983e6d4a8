#include "dravenil-core/edit_payload.h"
#include "dravenil-core/edit_row.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dravenil::core {

namespace {

using testing::frames;

const std::string track_text = "00112233-4455-6677-8899-aabbccddeeff";
const std::string p_text = "11111111-2222-3333-4444-555555555555";
const std::string q_text = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
const std::string run_text = "12345678-9abc-def0-1234-56789abcdef0";
const std::string job_text = "0f0e0d0c-0b0a-0908-0706-050403020100";

template <class Id>
Id id(const std::string& text) {
  return *Id::parse(text);
}
TrackId payload_track() { return id<TrackId>(track_text); }
ParticipantId p() { return id<ParticipantId>(p_text); }
ParticipantId q() { return id<ParticipantId>(q_text); }

struct Written {
  EditPayload payload;
  std::string text;
};

TEST(EditPayloadFormat, EveryKindWritesItsDocumentAndReadsItBack) {
  const std::vector<Written> cases = {
      {CutPayload{Cut{frames(100), frames(200), frames(480)}, CutHint::exact},
       R"({"kind":"cut","cut":{"start":100,"end":200,"fade":480},"hint":"exact"})"},
      {CutPayload{Cut{frames(1), frames(2), frames(0)}, CutHint::protect},
       R"({"kind":"cut","cut":{"start":1,"end":2,"fade":0},"hint":"protect"})"},
      {NudgePayload{Cut{frames(90), frames(210), frames(2)}},
       R"({"kind":"nudge","cut":{"start":90,"end":210,"fade":2}})"},
      {RemovePayload{}, R"({"kind":"remove"})"},
      {CorrectPayload{{}, payload_track(), frames(10), frames(20), "teh", "the", std::nullopt},
       R"({"kind":"correct","v":1,"track_id":")" + track_text +
           R"(","start":10,"end":20,"original":"teh","text":"the","target":null})"},
      {CorrectPayload{{}, payload_track(), frames(10), frames(20), "wrd", "word", EditId{7}},
       R"({"kind":"correct","v":1,"track_id":")" + track_text +
           R"(","start":10,"end":20,"original":"wrd","text":"word","target":7})"},
      {AssignSpeakerPayload{{}, payload_track(), frames(0), frames(48000), p()},
       R"({"kind":"assign_speaker","v":1,"track_id":")" + track_text + R"(","start":0,"end":48000,"participant":")" +
           p_text + R"("})"},
      {AssignSpeakerPayload{{}, payload_track(), frames(0), frames(1), std::nullopt},
       R"({"kind":"assign_speaker","v":1,"track_id":")" + track_text + R"(","start":0,"end":1,"participant":null})"},
      {InsertPayload{{}, payload_track(), frames(5), frames(6), "hello", std::nullopt},
       R"({"kind":"insert","v":1,"track_id":")" + track_text + R"(","start":5,"end":6,"text":"hello"})"},
      {InsertPayload{{}, payload_track(), frames(5), frames(6), "[laughs]", InsertSource::sound},
       R"({"kind":"insert","v":1,"track_id":")" + track_text +
           R"(","start":5,"end":6,"text":"[laughs]","source":"sound"})"},
      {DeleteInsertPayload{{}, EditId{12}}, R"({"kind":"delete_insert","v":1,"edit_id":12})"},
      {ClearOverlayPayload{{}, payload_track(), id<JobId>(job_text)},
       R"({"kind":"clear_overlay","v":1,"track_id":")" + track_text + R"(","job":")" + job_text + R"("})"},
      {RebindPayload{{}, id<SpeakerRunId>(run_text), *SpeakerSlot::make(7), std::nullopt, p()},
       R"({"kind":"rebind","v":1,"run_id":")" + run_text + R"(","slot":7,"from":null,"to":")" + p_text + R"("})"},
      {RetirePayload{{}, p(), q()},
       R"({"kind":"retire","v":1,"participant":")" + p_text + R"(","into":")" + q_text + R"("})"},
      {RetirePayload{{}, p(), std::nullopt},
       R"({"kind":"retire","v":1,"participant":")" + p_text + R"(","into":null})"},
      {ReassignTrackPayload{{}, payload_track(), p(), std::nullopt},
       R"({"kind":"reassign_track","v":1,"track":")" + track_text + R"(","from":")" + p_text + R"(","to":null})"},
      {ChapterAddPayload{{}, ChapterAnchor::head(), "Intro"},
       R"({"kind":"chapter_add","v":1,"anchor":{"at":"head"},"title":"Intro"})"},
      {ChapterAddPayload{{}, ChapterAnchor::word(payload_track(), frames(96000)), "Caf\u00e9 \"two\"\n"},
       R"({"kind":"chapter_add","v":1,"anchor":{"at":"word","track_id":")" + track_text +
           "\",\"start\":96000},\"title\":\"Caf\u00e9 \\\"two\\\"\\n\"}"},
      {ChapterRenamePayload{{}, EditId{3}, "Part two"},
       R"({"kind":"chapter_rename","v":1,"chapter":3,"title":"Part two"})"},
      {ChapterMovePayload{{}, EditId{3}, ChapterAnchor::word(payload_track(), frames(5))},
       R"({"kind":"chapter_move","v":1,"chapter":3,"anchor":{"at":"word","track_id":")" + track_text +
           R"(","start":5}})"},
      {ChapterRemovePayload{{}, EditId{3}}, R"({"kind":"chapter_remove","v":1,"chapter":3})"},
      {DismissSoundPayload{{}, frames(100), frames(400)}, R"({"kind":"dismiss_sound","v":1,"start":100,"end":400})"},
  };
  std::vector<bool> seen(enum_count<EditKind>());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    seen[static_cast<std::size_t>(c.payload.kind())] = true;
    EXPECT_EQ(json::to_text(c.payload), c.text);
    auto read = json::from_text<EditPayload>(c.text);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(*read, c.payload);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 16);
}

struct Accepted {
  std::string text;
  EditPayload payload;
  // The document written back, when it differs from the text read.
  std::string written;
};

TEST(EditPayloadFormat, ReadsEveryFormEverWritten) {
  const std::vector<Accepted> cases = {
      // Keys the reader does not know, at every level.
      {R"({"kind":"remove","note":{"x":[1,2]}})", RemovePayload{}, R"({"kind":"remove"})"},
      {R"({"hint":"asr","cut":{"fade":0,"end":2,"later":true,"start":1},"kind":"cut","x":1})",
       CutPayload{Cut{frames(1), frames(2), frames(0)}, CutHint::asr},
       R"({"kind":"cut","cut":{"start":1,"end":2,"fade":0},"hint":"asr"})"},
      // The kind as the last key.
      {R"({"v":1,"edit_id":4,"kind":"delete_insert"})", DeleteInsertPayload{{}, EditId{4}},
       R"({"kind":"delete_insert","v":1,"edit_id":4})"},
      // Documents from before the optional fields existed.
      {R"({"kind":"correct","v":1,"track_id":")" + track_text + R"(","start":1,"end":2,"original":"a","text":"b"})",
       CorrectPayload{{}, payload_track(), frames(1), frames(2), "a", "b", std::nullopt},
       R"({"kind":"correct","v":1,"track_id":")" + track_text +
           R"(","start":1,"end":2,"original":"a","text":"b","target":null})"},
      {R"({"kind":"rebind","v":1,"run_id":")" + run_text + R"(","slot":0})",
       RebindPayload{{}, id<SpeakerRunId>(run_text), SpeakerSlot{}, std::nullopt, std::nullopt},
       R"({"kind":"rebind","v":1,"run_id":")" + run_text + R"(","slot":0,"from":null,"to":null})"},
      {R"({"kind":"insert","v":1,"track_id":")" + track_text + R"(","start":1,"end":2,"text":"x","source":null})",
       InsertPayload{{}, payload_track(), frames(1), frames(2), "x", std::nullopt},
       R"({"kind":"insert","v":1,"track_id":")" + track_text + R"(","start":1,"end":2,"text":"x"})"},
      // Any textual UUID form; written back lower-case and hyphenated.
      {R"({"kind":"clear_overlay","v":1,"track_id":"{00112233-4455-6677-8899-AABBCCDDEEFF}","job":"0F0E0D0C0B0A09080706050403020100"})",
       ClearOverlayPayload{{}, payload_track(), id<JobId>(job_text)},
       R"({"kind":"clear_overlay","v":1,"track_id":")" + track_text + R"(","job":")" + job_text + R"("})"},
      {R"({"kind":"retire","v":1,"participant":"urn:uuid:)" + p_text + R"("})", RetirePayload{{}, p(), std::nullopt},
       R"({"kind":"retire","v":1,"participant":")" + p_text + R"(","into":null})"},
      // The anchor's tag anywhere, with keys it does not know.
      {R"({"kind":"chapter_move","v":1,"chapter":2,"anchor":{"start":9,"track_id":")" + track_text +
           R"(","x":0,"at":"word"}})",
       ChapterMovePayload{{}, EditId{2}, ChapterAnchor::word(payload_track(), frames(9))},
       R"({"kind":"chapter_move","v":1,"chapter":2,"anchor":{"at":"word","track_id":")" + track_text +
           R"(","start":9}})"},
      {R"({"kind":"chapter_add","v":1,"anchor":{"at":"head","start":4},"title":""})",
       ChapterAddPayload{{}, ChapterAnchor::head(), ""},
       R"({"kind":"chapter_add","v":1,"anchor":{"at":"head"},"title":""})"},
      // White space around and inside the document.
      {" {\n  \"kind\" : \"dismiss_sound\", \"v\": 1,\n  \"start\": 3, \"end\": 4 }\n",
       DismissSoundPayload{{}, frames(3), frames(4)}, R"({"kind":"dismiss_sound","v":1,"start":3,"end":4})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::from_text<EditPayload>(c.text);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(*read, c.payload);
    EXPECT_EQ(json::to_text(*read), c.written);
  }
}

struct Refused {
  std::string text;
  std::string message;  // the start of the reader's message
};

TEST(EditPayloadFormat, RefusesMalformedDocumentsWithTheReadersMessage) {
  const std::string word = R"(","start":1,"end":2,"text":"x"})";
  const std::vector<Refused> cases = {
      {R"({"kind":"chapter_remove","v":2,"chapter":1})", "payload version 2 is not 1"},
      {R"({"kind":"chapter_remove","v":0,"chapter":1})", "payload version 0 is not 1"},
      {R"({"kind":"chapter_remove","v":"1","chapter":1})", "invalid type"},
      {R"({"kind":"chapter_remove","v":-1,"chapter":1})", "invalid value"},
      {R"({"kind":"chapter_remove","chapter":1})", "missing field `v`"},
      {R"({"kind":"nudge","cut":{"start":1,"end":2,"fade":481}})", "fade of 481 frames is odd; fades must be even"},
      {R"({"kind":"rebind","v":1,"run_id":")" + run_text + R"(","slot":8,"from":null,"to":null})",
       "speaker slot 8 is not 0\u20267"},
      {R"({"kind":"split","v":1})", "unknown variant `split`, expected one of `cut`"},
      {R"({"kind":"Cut","cut":{"start":1,"end":2,"fade":0},"hint":"asr"})", "unknown variant `Cut`"},
      {R"({"v":1,"chapter":1})", "missing field `kind`"},
      {R"({"kind":7})", "invalid type"},
      {R"(["remove"])", "invalid type"},
      {R"({"kind":"reassign_track","v":1,"track_id":")" + track_text + R"(","from":null,"to":null})",
       "missing field `track`"},
      {R"({"kind":"cut","cut":{"start":1,"end":2},"hint":"asr"})", "missing field `fade`"},
      {R"({"kind":"cut","cut":{"start":1,"end":2,"fade":0},"hint":"fast"})", "unknown variant `fast`"},
      {R"({"kind":"remove","kind":"remove"})", "duplicate field `kind`"},
      {R"({"kind":"delete_insert","v":1,"edit_id":1,"edit_id":2})", "duplicate field `edit_id`"},
      {R"({"kind":"remove"} x)", "trailing characters"},
      {R"({"kind":"dismiss_sound","v":1,"start":-5,"end":4})", "invalid value"},
      // No word ends before it starts, so no correction can name one.
      {R"({"kind":"correct","v":1,"track_id":")" + track_text +
           R"(","start":5,"end":4,"original":"a","text":"b","target":null})",
       "correction starts at 5 frames, after its end at 4 frames"},
      {R"({"kind":"insert","v":1,"track_id":"not-a-uuid)" + word, ""},
      {R"({"kind":"insert","v":1,"track_id":")" + track_text + R"(","start":1,"end":2,"text":"x","source":"music"})",
       "unknown variant `music`"},
      {R"({"kind":"chapter_add","v":1,"anchor":{"at":"middle"},"title":"x"})",
       "unknown variant `middle`, expected `head` or `word`"},
      {R"({"kind":"chapter_add","v":1,"anchor":{"track_id":")" + track_text + R"(","start":1},"title":"x"})",
       "missing field `at`"},
      {R"({"kind":"chapter_add","v":1,"anchor":{"at":"word","track_id":")" + track_text + R"("},"title":"x"})",
       "missing field `start`"},
      {R"({"kind":"chapter_add","v":1,"anchor":"head","title":"x"})", "invalid type"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::from_text<EditPayload>(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message.substr(0, c.message.size()), c.message) << read.error().message;
  }
}

TEST(EditPayloadFormat, ARefusalSaysWhereReadingStopped) {
  auto read = json::from_text<EditPayload>("{\"kind\":\"dismiss_sound\",\n\"v\":2,\"start\":1,\"end\":2}");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "payload version 2 is not 1");
  EXPECT_EQ(read.error().line, 2U);
  EXPECT_GT(read.error().column, 0U);
}

TEST(EditPayloadFormat, OnlyTranscriptEditsGiveAnOverlay) {
  const EditPayload correct = CorrectPayload{{}, payload_track(), frames(1), frames(2), "a", "b", EditId{4}};
  auto overlay = correct.view_overlay(EditId{9});
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->edit_id, EditId{9});
  EXPECT_EQ(std::get<CorrectPayload>(overlay->edit).target, EditId{4});

  EXPECT_TRUE(EditPayload(DeleteInsertPayload{{}, EditId{1}}).view_edit());
  EXPECT_TRUE(EditPayload(InsertPayload{{}, payload_track(), frames(1), frames(2), "x", {}}).view_edit());
  EXPECT_TRUE(EditPayload(AssignSpeakerPayload{{}, payload_track(), frames(1), frames(2), {}}).view_edit());
  EXPECT_FALSE(EditPayload(RemovePayload{}).view_edit());
  EXPECT_FALSE(EditPayload(ClearOverlayPayload{{}, payload_track(), id<JobId>(job_text)}).view_edit());
  EXPECT_FALSE(EditPayload(DismissSoundPayload{{}, frames(1), frames(2)}).view_overlay(EditId{1}));
}

TEST(StoredEditPayload, ADocumentThatDoesNotReadOrDisagreesWithItsKindIsCorrupt) {
  auto detail = [](const Result<EditPayload>& r) {
    const auto* corrupt = r.error().get_if<EngineError::SessionCorrupt>();
    return corrupt ? corrupt->detail : std::string("not SessionCorrupt");
  };
  // "… ({category} at line {line} column {column})", the column a number.
  auto located = [](const std::string& text, const std::string& head) {
    if (text.size() <= head.size() + 1 || text.compare(0, head.size(), head) != 0 || text.back() != ')') return false;
    const auto digits = text.substr(head.size(), text.size() - head.size() - 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  auto syntax = decode_edit_payload(EditId{7}, "remove", "{\"kind\":\"remove\"");
  ASSERT_FALSE(syntax);
  EXPECT_TRUE(located(detail(syntax), "edits.payload of edit 7 does not decode (Eof at line 1 column "))
      << detail(syntax);

  auto data = decode_edit_payload(EditId{8}, "nudge", "{\"kind\":\"nudge\",\n\"cut\":{}}");
  ASSERT_FALSE(data);
  EXPECT_TRUE(located(detail(data), "edits.payload of edit 8 does not decode (Data at line 2 column ")) << detail(data);

  auto kind = decode_edit_payload(EditId{9}, "cut", R"({"kind":"remove"})");
  ASSERT_FALSE(kind);
  EXPECT_EQ(detail(kind), "edits.kind of edit 9 disagrees with its payload");

  auto good = decode_edit_payload(EditId{9}, "remove", R"({"kind":"remove"})");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->kind(), EditKind::remove);
}

}  // namespace
}  // namespace dravenil::core
