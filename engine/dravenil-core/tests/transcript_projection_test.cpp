#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/history_rows.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-testing/ids.h"
#include "frame_values.h"
#include "named_ids.h"
#include "range_tests.h"

namespace dravenil::core {

using namespace transcript::speakers;
using namespace transcript::view;
namespace {

using test::id_ending;
using testing::ann;
using testing::bob;
using testing::frames;
using testing::track_a;
using testing::track_b;

const TranscriptId transcript_a = id_ending<TranscriptId>(11);
const TranscriptId transcript_b = id_ending<TranscriptId>(12);

struct WordRow {
  std::string text;
  std::uint64_t start;
  std::uint64_t end;
};

TrackTranscript track_transcript(const TrackId& id, const TranscriptId& transcript, std::vector<WordRow> words,
                                 std::optional<std::string> locale = "en-US") {
  TrackTranscript t;
  t.track = id;
  t.transcript = transcript;
  t.locale = std::move(locale);
  t.has_transcript = true;
  for (auto& w : words) t.words.push_back({std::move(w.text), 0.9f, frames(w.start), frames(w.end)});
  return t;
}

ProjectionInput input_of(std::vector<TrackTranscript> tracks) {
  ProjectionInput in;
  in.tracks = std::move(tracks);
  in.rate = 1000;
  return in;
}

ViewOverlay insert(std::uint64_t id, std::uint64_t start, std::uint64_t end, std::string text,
                   std::optional<InsertSource> source = std::nullopt, TrackId on = track_a) {
  return {InsertPayload{{}, on, frames(start), frames(end), std::move(text), source}, EditId{id}};
}

ViewOverlay correct_overlay(std::uint64_t id, std::uint64_t start, std::uint64_t end, std::string original,
                            std::string text, std::optional<EditId> target = std::nullopt) {
  return {CorrectPayload{{}, track_a, frames(start), frames(end), std::move(original), std::move(text), target},
          EditId{id}};
}

ViewOverlay assign(std::uint64_t id, std::uint64_t start, std::uint64_t end, std::optional<ParticipantId> who,
                   TrackId on = track_a) {
  return {AssignSpeakerPayload{{}, on, frames(start), frames(end), who}, EditId{id}};
}

std::vector<std::string> shown(const Projection& p) {
  std::vector<std::string> out;
  for (const Token& t : p.tokens) {
    switch (t.kind) {
      case TokenKind::pause:
        out.push_back("<pause>");
        break;
      case TokenKind::sound:
        out.push_back("<sound>");
        break;
      case TokenKind::filler:
        out.push_back("~" + t.display_text);
        break;
      case TokenKind::word:
        out.push_back(t.display_text);
        break;
    }
    if (t.paragraph_break) out.back() = "|" + out.back();
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(TranscriptProjection, EmptyInputGivesNothing) {
  const Projection p = project({});
  EXPECT_TRUE(p.tokens.empty());
  EXPECT_TRUE(p.orphans.empty());
}

TEST(TranscriptProjection, PunctuationOnlyWordsGlueToThePreviousWord) {
  const Projection p = project(input_of({track_transcript(
      track_a, transcript_a, {{"?", 0, 5}, {"Hello", 10, 20}, {" , ", 20, 21}, {"\u2026", 21, 22}, {"you", 30, 40}})}));
  ASSERT_EQ(shown(p), (Names{"Hello,\u2026", "you"}));
  const Token& hello = p.tokens[0];
  EXPECT_EQ(hello.text, "Hello");
  EXPECT_EQ(hello.own_text_bytes, 5u);
  EXPECT_EQ(hello.word_count, 1u);
  EXPECT_EQ(hello.ref, ViewRef(TokenRef::engine(transcript_a, 1)));
  EXPECT_EQ(p.tokens[1].ref, ViewRef(TokenRef::engine(transcript_a, 4)));
  EXPECT_EQ(hello.speaker.state, AttributionState::not_analyzed);
}

TEST(TranscriptProjection, CorrectionChangesTheShownTextOnly) {
  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"their", 0, 100}, {".", 100, 101}})});
  in.overlays = {correct_overlay(5, 0, 100, "Their", "th\u00e9re\U0001F600")};
  const Projection p = project(in);
  ASSERT_EQ(p.tokens.size(), 1u);
  const Token& t = p.tokens[0];
  EXPECT_EQ(t.text, "their");
  EXPECT_EQ(t.display_text, "th\u00e9re\U0001F600.");
  EXPECT_TRUE(t.corrected);
  EXPECT_EQ(t.own_text_bytes, 10u);  // é 2 bytes, the emoji 4
  EXPECT_EQ(t.own_text_utf16, 7u);   // the emoji takes two units
  EXPECT_TRUE(p.orphans.empty());
}

TEST(TranscriptProjection, CorrectionLandsOnTheEarlierOfEqualMatches) {
  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"so", 0, 400}, {"so", 400, 800}})});
  in.overlays = {correct_overlay(3, 100, 700, "so", "sew")};  // 300 frames over each
  EXPECT_EQ(shown(project(in)), (Names{"sew", "so"}));
}

TEST(TranscriptProjection, UnplaceableOverlaysBecomeOrphansInEditOrder) {
  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"hello", 0, 100}, {"world", 200, 300}})});
  in.overlays = {
      correct_overlay(9, 0, 100, "goodbye", "hi"),      // spelling no longer there
      assign(4, 500, 600, ann),                         // covers no word
      assign(7, 0, 100, bob, track_b),                  // track gone
      insert(2, 190, 290, "earth"),                     // over most of "world": shown and reported
      insert(8, 0, 50, "lost", std::nullopt, track_b),  // unknown track: dropped silently
      correct_overlay(6, 0, 10, "x", "y", EditId{99}),  // inserted word that does not exist
  };
  const Projection p = project(in);
  EXPECT_EQ(shown(p), (Names{"hello", "earth", "world"}));
  std::vector<std::pair<std::uint64_t, OrphanKind>> got;
  for (const Orphan& o : p.orphans) got.emplace_back(o.edit_id.value, o.kind);
  EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, OrphanKind>>{{2, OrphanKind::insert},
                                                                    {4, OrphanKind::assign_speaker},
                                                                    {6, OrphanKind::correct},
                                                                    {7, OrphanKind::assign_speaker},
                                                                    {9, OrphanKind::correct}}));
  EXPECT_EQ(p.orphans[0].text, "earth");
  EXPECT_EQ(p.orphans[1].text, std::nullopt);
  EXPECT_EQ(p.orphans[4].text, "hi");
}

TEST(TranscriptProjection, InsertedWordsCanBeCorrectedDeletedAndAssigned) {
  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"one", 0, 100}})});
  in.overlays = {
      insert(1, 200, 300, "two"),
      insert(2, 400, 500, "three"),
      {DeleteInsertPayload{{}, EditId{2}}, EditId{3}},
      correct_overlay(4, 200, 300, "two", "Two", EditId{1}),
      assign(5, 150, 320, ann),
  };
  const Projection p = project(in);
  ASSERT_EQ(shown(p), (Names{"one", "Two"}));
  EXPECT_TRUE(p.tokens[1].inserted);
  EXPECT_EQ(p.tokens[1].ref, ViewRef(TokenRef::inserted(EditId{1})));
  EXPECT_EQ(p.tokens[1].speaker.state, AttributionState::manual);
  EXPECT_EQ(p.tokens[1].speaker.participant, ann);
  EXPECT_EQ(p.tokens[1].confidence, std::nullopt);
  EXPECT_TRUE(p.orphans.empty());
}

TEST(TranscriptProjection, FillersFollowTheTrackLocaleInAnyCaseOrComposition) {
  ProjectionInput in = input_of({
      track_transcript(track_a, transcript_a, {{"\u00c4H,", 0, 10}, {"A\u0308hm", 20, 30}, {"um", 40, 50}}, "de-DE"),
      track_transcript(track_b, transcript_b, {{"Um", 60, 70}, {"\u201cUh.\u201d", 80, 90}, {"um", 100, 110}},
                       std::nullopt),
  });
  in.tracks.push_back(track_transcript(id_ending<TrackId>(3), id_ending<TranscriptId>(13), {{"UMM", 120, 130}}));
  EXPECT_EQ(shown(project(in)), (Names{"~\u00c4H,", "~A\u0308hm", "um", "|Um", "\u201cUh.\u201d", "um", "|~UMM"}));
}

TEST(TranscriptProjection, TwoWordFillersDoNotSpanAPause) {
  struct Case {
    const char* name;
    std::uint64_t pause_start;  // the words are "you" 0..10 and "know" 20..30
    bool discourse;
    Names expected;
  };
  const Case cases[] = {
      {"pause between", 15, true, {"you", "<pause>", "|know"}},
      {"pause at the second word", 20, true, {"~you", "~know", "<pause>"}},
      {"pause at the first word's end", 10, true, {"you", "<pause>", "|know"}},
      {"discourse off", 500, false, {"you", "know", "<pause>"}},
  };
  for (const Case& c : cases) {
    ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"You", 0, 10}, {"know", 20, 30}})});
    in.tracks[0].words[0].text = "you";
    in.discourse_fillers = c.discourse;
    in.pauses = {{frames(c.pause_start), frames(c.pause_start + 5)}};
    EXPECT_EQ(shown(project(in)), c.expected) << c.name;
  }
}

TEST(TranscriptProjection, InsertedWordIsAFillerOnlyWhenItStandsForASound) {
  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {})});
  in.overlays = {insert(1, 0, 10, "Um"), insert(2, 100, 110, "Um", InsertSource::sound)};
  in.sounds = {{frames(98), frames(112)}, {frames(300), frames(400)}, {frames(500), frames(600)}};
  in.dismissed_sounds = {{frames(500), frames(600)}};
  // The sound under the second insert and the dismissed one are not shown.
  EXPECT_EQ(shown(project(in)), (Names{"Um", "~Um", "<sound>"}));
}

TEST(TranscriptProjection, OrdersWordsBeforePausesAndStoredBeforeInserted) {
  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"stored", 100, 200}}),
                                 track_transcript(track_b, transcript_b, {{"other", 100, 150}})});
  in.overlays = {insert(1, 100, 110, "typed")};
  in.pauses = {{frames(100), frames(300)}};
  in.cuts = {{ViewRef(PauseRef{frames(100), frames(300)}), id_ending<CutId>(40)}};
  const Projection p = project(in);
  EXPECT_EQ(shown(p), (Names{"stored", "typed", "|other", "<pause>"}));
  EXPECT_EQ(p.tokens[3].cut, id_ending<CutId>(40));
  EXPECT_EQ(p.tokens[3].track, std::nullopt);
  EXPECT_EQ(p.orphans.size(), 1u);  // "typed" lies over most of "stored"
}

TEST(TranscriptProjection, ParagraphsStartAtLongGapsAndSentenceEnds) {
  struct Case {
    const char* name;
    std::uint32_t rate;
    std::string first;
    std::uint64_t gap;
    bool breaks;
  };
  const Case cases[] = {
      {"0.3 s after a full stop", 1000, "end.", 300, true},
      {"just short of 0.3 s", 1000, "end.", 299, false},
      {"0.3 s without a full stop", 1000, "end", 300, false},
      {"1 s always", 1000, "end", 1000, true},
      {"question mark with trailing space", 1000, "why? ", 300, true},
      {"Arabic full stop", 1000, "\u0646\u0639\u0645\u06d4", 300, true},
      {"13230 at 44100", 44100, "end.", 13230, true},
      {"13229 at 44100", 44100, "end.", 13229, false},
  };
  for (const Case& c : cases) {
    ProjectionInput in =
        input_of({track_transcript(track_a, transcript_a, {{c.first, 0, 100}, {"next", 100 + c.gap, 200 + c.gap}})});
    in.rate = c.rate;
    const Projection p = project(in);
    ASSERT_EQ(p.tokens.size(), 2u) << c.name;
    EXPECT_FALSE(p.tokens[0].paragraph_break) << c.name;
    EXPECT_EQ(p.tokens[1].paragraph_break, c.breaks) << c.name;
  }
}

TEST(TranscriptProjection, ReadsTheOverlaysThatSurviveInTheHistory) {
  History h;
  const auto edit = [](EditPayload payload) { return History::Edit{std::nullopt, std::move(payload)}; };
  h.append(RequestId::make(), {edit(InsertPayload{{}, track_a, frames(200), frames(300), "two", std::nullopt}),
                               edit(DismissSoundPayload{{}, frames(0), frames(5)})});
  h.append(RequestId::make(), {edit(CorrectPayload{{}, track_a, frames(200), frames(300), "two", "2", EditId{1}})});
  h.append(RequestId::make(), {edit(CorrectPayload{{}, track_a, frames(0), frames(100), "one", "1", {}})});
  ASSERT_TRUE(h.undo());

  ProjectionInput in = input_of({track_transcript(track_a, transcript_a, {{"one", 0, 100}})});
  in.overlays = view_overlays(surviving_overlays(h));
  ASSERT_EQ(in.overlays.size(), 2u);  // the dismissal is no overlay; the undone correction is gone
  EXPECT_EQ(shown(project(in)), (Names{"one", "2"}));
}

TEST(TranscriptProjection, WordsOfAnUnboundTrackFollowItsSpeakerDetection) {
  // At 1000 Hz a 10 ms cell is 10 frames: slot 0 speaks frames 0-100,
  // slot 1 frames 200-300.
  TrackTranscript t = track_transcript(track_a, transcript_a, {{"one", 0, 100}, {"two", 200, 300}});
  SpeakerDetection detection{{SlotBinding{true, ann}, SlotBinding{true, bob}},
                             *SpeakerActivity::make(1000, 600 * 100, {{0, 10, SlotSet{0b01}}, {20, 10, SlotSet{0b10}}}),
                             id_ending<SpeakerRunId>(31)};
  t.speaker_runs = detection;
  ProjectionInput in = input_of({t});
  in.overlays = {insert(1, 210, 290, "too")};
  const Projection p = project(in);
  ASSERT_EQ(shown(p), (Names{"one", "|two", "too"}));
  EXPECT_EQ(p.tokens[0].speaker.state, AttributionState::suggested);
  EXPECT_EQ(p.tokens[0].speaker.participant, ann);
  EXPECT_EQ(p.tokens[1].speaker.participant, bob);
  EXPECT_EQ(p.tokens[1].speaker.run_id, id_ending<SpeakerRunId>(31));
  EXPECT_EQ(p.tokens[2].speaker, SpeakerAttribution::not_analyzed()) << "inserted words stay out";
}

TEST(MarkParagraphs, SpeakerChangeTakesInUnattributedWordsBeforeIt) {
  const auto token = [](std::string text, std::optional<ParticipantId> who, AttributionState state) {
    Token t;
    t.kind = TokenKind::word;
    t.track = track_a;
    t.display_text = std::move(text);
    t.speaker.state = state;
    t.speaker.participant = who;
    return t;
  };
  const auto open = AttributionState::ambiguous;
  std::vector<Token> tokens = {token("a", ann, AttributionState::suggested),
                               token("b.", std::nullopt, open),
                               token("c", std::nullopt, AttributionState::no_evidence),
                               token("d", bob, AttributionState::suggested),
                               token("e", bob, AttributionState::suggested),
                               token("f", ann, AttributionState::manual)};
  mark_paragraphs(tokens, 1000);
  std::vector<bool> breaks;
  for (const Token& t : tokens) breaks.push_back(t.paragraph_break);
  // "b." ends a sentence, so the walk takes it in and stops there.
  EXPECT_EQ(breaks, (std::vector<bool>{false, true, false, false, false, true}));
}

TEST(SpeakerAttribute, ManualThenTrackThenNotAnalysed) {
  struct Case {
    SpeakerOverride manual;
    std::optional<ParticipantId> track_participant;
    AttributionState state;
    std::optional<ParticipantId> participant;
  };
  const ParticipantId retired[] = {bob};
  const Case cases[] = {
      {{true, ann}, bob, AttributionState::manual, ann},
      {{true, bob}, ann, AttributionState::manual_track, ann},  // bob is retired
      {{true, std::nullopt}, ann, AttributionState::manual_track, ann},
      {{true, std::nullopt}, std::nullopt, AttributionState::manual_track, std::nullopt},
      {{}, ann, AttributionState::track, ann},
      {{}, std::nullopt, AttributionState::not_analyzed, std::nullopt},
  };
  for (const Case& c : cases) {
    const SpeakerAttribution a = attribute({frames(0), frames(10), retired, c.manual, c.track_participant, false});
    EXPECT_EQ(a.state, c.state);
    EXPECT_EQ(a.participant, c.participant);
    EXPECT_EQ(a.run_id, std::nullopt);
  }
}

TEST(RangeTests, StrictHalfOverlap) {
  struct Case {
    overlay::Span a;
    overlay::Span b;
    bool most_of_shorter;
    bool inside;
  };
  const Case cases[] = {
      {{frames(0), frames(10)}, {frames(5), frames(20)}, false, false},
      {{frames(0), frames(10)}, {frames(4), frames(20)}, true, true},
      {{frames(5), frames(5)}, {frames(0), frames(10)}, false, false},
      {{frames(0), frames(100)}, {frames(40), frames(50)}, true, false},
      {{frames(10), frames(0)}, {frames(0), frames(10)}, false, false},
      {{Frames::max().saturating_sub(frames(2)), Frames::max()}, {frames(0), Frames::max()}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlay::overlaps_most_of_shorter(c.a, c.b), c.most_of_shorter) << c.a.start.value;
    EXPECT_EQ(overlay::mostly_inside(c.a, c.b), c.inside) << c.a.start.value;
  }
}

}  // namespace
}  // namespace dravenil::core
