#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/history_rows.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-testing/ids.h"
#include "range_tests.h"

namespace dravenil::core {

using namespace transcript::speakers;
using namespace transcript::view;
namespace {

using test::id_ending;

constexpr Frames F(std::uint64_t v) { return Frames{v}; }

const TrackId track_a = id_ending<TrackId>(1);
const TrackId track_b = id_ending<TrackId>(2);
const TranscriptId transcript_a = id_ending<TranscriptId>(11);
const TranscriptId transcript_b = id_ending<TranscriptId>(12);
const ParticipantId alice = id_ending<ParticipantId>(21);
const ParticipantId bob = id_ending<ParticipantId>(22);

struct W {
  std::string text;
  std::uint64_t start;
  std::uint64_t end;
};

TrackTranscript track(const TrackId& id, const TranscriptId& transcript, std::vector<W> words,
                      std::optional<std::string> locale = "en-US") {
  TrackTranscript t;
  t.track = id;
  t.transcript = transcript;
  t.locale = std::move(locale);
  t.has_transcript = true;
  for (auto& w : words) t.words.push_back({std::move(w.text), 0.9f, F(w.start), F(w.end)});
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
  return {InsertPayload{{}, on, F(start), F(end), std::move(text), source}, EditId{id}};
}

ViewOverlay correct(std::uint64_t id, std::uint64_t start, std::uint64_t end, std::string original, std::string text,
                    std::optional<EditId> target = std::nullopt) {
  return {CorrectPayload{{}, track_a, F(start), F(end), std::move(original), std::move(text), target}, EditId{id}};
}

ViewOverlay assign(std::uint64_t id, std::uint64_t start, std::uint64_t end, std::optional<ParticipantId> who,
                   TrackId on = track_a) {
  return {AssignSpeakerPayload{{}, on, F(start), F(end), who}, EditId{id}};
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
  const Projection p = project(input_of({track(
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
  ProjectionInput in = input_of({track(track_a, transcript_a, {{"their", 0, 100}, {".", 100, 101}})});
  in.overlays = {correct(5, 0, 100, "Their", "th\u00e9re\U0001F600")};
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
  ProjectionInput in = input_of({track(track_a, transcript_a, {{"so", 0, 400}, {"so", 400, 800}})});
  in.overlays = {correct(3, 100, 700, "so", "sew")};  // 300 frames over each
  EXPECT_EQ(shown(project(in)), (Names{"sew", "so"}));
}

TEST(TranscriptProjection, UnplaceableOverlaysBecomeOrphansInEditOrder) {
  ProjectionInput in = input_of({track(track_a, transcript_a, {{"hello", 0, 100}, {"world", 200, 300}})});
  in.overlays = {
      correct(9, 0, 100, "goodbye", "hi"),              // spelling no longer there
      assign(4, 500, 600, alice),                       // covers no word
      assign(7, 0, 100, bob, track_b),                  // track gone
      insert(2, 190, 290, "earth"),                     // over most of "world": shown and reported
      insert(8, 0, 50, "lost", std::nullopt, track_b),  // unknown track: dropped silently
      correct(6, 0, 10, "x", "y", EditId{99}),          // inserted word that does not exist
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
  ProjectionInput in = input_of({track(track_a, transcript_a, {{"one", 0, 100}})});
  in.overlays = {
      insert(1, 200, 300, "two"),
      insert(2, 400, 500, "three"),
      {DeleteInsertPayload{{}, EditId{2}}, EditId{3}},
      correct(4, 200, 300, "two", "Two", EditId{1}),
      assign(5, 150, 320, alice),
  };
  const Projection p = project(in);
  ASSERT_EQ(shown(p), (Names{"one", "Two"}));
  EXPECT_TRUE(p.tokens[1].inserted);
  EXPECT_EQ(p.tokens[1].ref, ViewRef(TokenRef::inserted(EditId{1})));
  EXPECT_EQ(p.tokens[1].speaker.state, AttributionState::manual);
  EXPECT_EQ(p.tokens[1].speaker.participant, alice);
  EXPECT_EQ(p.tokens[1].confidence, std::nullopt);
  EXPECT_TRUE(p.orphans.empty());
}

TEST(TranscriptProjection, FillersFollowTheTrackLocaleInAnyCaseOrComposition) {
  ProjectionInput in = input_of({
      track(track_a, transcript_a, {{"\u00c4H,", 0, 10}, {"A\u0308hm", 20, 30}, {"um", 40, 50}}, "de-DE"),
      track(track_b, transcript_b, {{"Um", 60, 70}, {"\u201cUh.\u201d", 80, 90}, {"um", 100, 110}}, std::nullopt),
  });
  in.tracks.push_back(track(id_ending<TrackId>(3), id_ending<TranscriptId>(13), {{"UMM", 120, 130}}));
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
    ProjectionInput in = input_of({track(track_a, transcript_a, {{"You", 0, 10}, {"know", 20, 30}})});
    in.tracks[0].words[0].text = "you";
    in.discourse_fillers = c.discourse;
    in.pauses = {{F(c.pause_start), F(c.pause_start + 5)}};
    EXPECT_EQ(shown(project(in)), c.expected) << c.name;
  }
}

TEST(TranscriptProjection, InsertedWordIsAFillerOnlyWhenItStandsForASound) {
  ProjectionInput in = input_of({track(track_a, transcript_a, {})});
  in.overlays = {insert(1, 0, 10, "Um"), insert(2, 100, 110, "Um", InsertSource::sound)};
  in.sounds = {{F(98), F(112)}, {F(300), F(400)}, {F(500), F(600)}};
  in.dismissed_sounds = {{F(500), F(600)}};
  // The sound under the second insert and the dismissed one are not shown.
  EXPECT_EQ(shown(project(in)), (Names{"Um", "~Um", "<sound>"}));
}

TEST(TranscriptProjection, OrdersWordsBeforePausesAndStoredBeforeInserted) {
  ProjectionInput in = input_of(
      {track(track_a, transcript_a, {{"stored", 100, 200}}), track(track_b, transcript_b, {{"other", 100, 150}})});
  in.overlays = {insert(1, 100, 110, "typed")};
  in.pauses = {{F(100), F(300)}};
  in.cuts = {{ViewRef(PauseRef{F(100), F(300)}), id_ending<CutId>(40)}};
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
        input_of({track(track_a, transcript_a, {{c.first, 0, 100}, {"next", 100 + c.gap, 200 + c.gap}})});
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
  h.append(RequestId::make(), {edit(InsertPayload{{}, track_a, F(200), F(300), "two", std::nullopt}),
                               edit(DismissSoundPayload{{}, F(0), F(5)})});
  h.append(RequestId::make(), {edit(CorrectPayload{{}, track_a, F(200), F(300), "two", "2", EditId{1}})});
  h.append(RequestId::make(), {edit(CorrectPayload{{}, track_a, F(0), F(100), "one", "1", {}})});
  ASSERT_TRUE(h.undo());

  ProjectionInput in = input_of({track(track_a, transcript_a, {{"one", 0, 100}})});
  in.overlays = view_overlays(surviving_overlays(h));
  ASSERT_EQ(in.overlays.size(), 2u);  // the dismissal is no overlay; the undone correction is gone
  EXPECT_EQ(shown(project(in)), (Names{"one", "2"}));
}

TEST(TranscriptProjection, WordsOfAnUnboundTrackFollowItsSpeakerDetection) {
  // At 1000 Hz a 10 ms cell is 10 frames: slot 0 speaks frames 0-100,
  // slot 1 frames 200-300.
  TrackTranscript t = track(track_a, transcript_a, {{"one", 0, 100}, {"two", 200, 300}});
  SpeakerDetection detection{{SlotBinding{true, alice}, SlotBinding{true, bob}},
                             *SpeakerActivity::make(1000, 600 * 100, {{0, 10, SlotSet{0b01}}, {20, 10, SlotSet{0b10}}}),
                             id_ending<SpeakerRunId>(31)};
  t.speaker_runs = detection;
  ProjectionInput in = input_of({t});
  in.overlays = {insert(1, 210, 290, "too")};
  const Projection p = project(in);
  ASSERT_EQ(shown(p), (Names{"one", "|two", "too"}));
  EXPECT_EQ(p.tokens[0].speaker.state, AttributionState::suggested);
  EXPECT_EQ(p.tokens[0].speaker.participant, alice);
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
  std::vector<Token> tokens = {token("a", alice, AttributionState::suggested),
                               token("b.", std::nullopt, open),
                               token("c", std::nullopt, AttributionState::no_evidence),
                               token("d", bob, AttributionState::suggested),
                               token("e", bob, AttributionState::suggested),
                               token("f", alice, AttributionState::manual)};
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
      {{true, alice}, bob, AttributionState::manual, alice},
      {{true, bob}, alice, AttributionState::manual_track, alice},  // bob is retired
      {{true, std::nullopt}, alice, AttributionState::manual_track, alice},
      {{true, std::nullopt}, std::nullopt, AttributionState::manual_track, std::nullopt},
      {{}, alice, AttributionState::track, alice},
      {{}, std::nullopt, AttributionState::not_analyzed, std::nullopt},
  };
  for (const Case& c : cases) {
    const SpeakerAttribution a = attribute({F(0), F(10), retired, c.manual, c.track_participant, false});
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
      {{F(0), F(10)}, {F(5), F(20)}, false, false},
      {{F(0), F(10)}, {F(4), F(20)}, true, true},
      {{F(5), F(5)}, {F(0), F(10)}, false, false},
      {{F(0), F(100)}, {F(40), F(50)}, true, false},
      {{F(10), F(0)}, {F(0), F(10)}, false, false},
      {{Frames::max().saturating_sub(F(2)), Frames::max()}, {F(0), Frames::max()}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlay::overlaps_most_of_shorter(c.a, c.b), c.most_of_shorter) << c.a.start.value;
    EXPECT_EQ(overlay::mostly_inside(c.a, c.b), c.inside) << c.a.start.value;
  }
}

}  // namespace
}  // namespace dravenil::core
