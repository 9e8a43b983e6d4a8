// The words and subtitle cues of the companion transcript files, at 1000
// frames a second so that a frame is a millisecond: gaps of 300 (after a
// sentence) and 1000 frames part words.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dravenil-core/edl/edl.h"
#include "dravenil-core/export/cues.h"
#include "dravenil-core/text_reading.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-testing/ids.h"

namespace dravenil::core::export_cues {
namespace {

using dravenil::test::id_ending;
using transcript::view::TokenIndex;

const TrackId kHost = id_ending<TrackId>(1);
const TrackId kGuest = id_ending<TrackId>(2);
const ParticipantId kAnn = id_ending<ParticipantId>(0xa);
const ParticipantId kBo = id_ending<ParticipantId>(0xb);

Token word(std::string text, std::uint64_t start, std::uint64_t end, TrackId track = kHost,
           std::optional<ParticipantId> speaker = std::nullopt) {
  static std::uint32_t next = 0;
  Token token;
  token.ref = TokenRef::engine(TranscriptId{}, next++);
  token.track = track;
  token.text = text;
  token.display_text = std::move(text);
  token.start = Frames{start};
  token.end = Frames{end};
  token.speaker.participant = speaker;
  return token;
}

Token pause(std::uint64_t start, std::uint64_t end) {
  Token token;
  token.ref = PauseRef{Frames{start}, Frames{end}};
  token.kind = TokenKind::pause;
  token.start = Frames{start};
  token.end = Frames{end};
  return token;
}

// The transcript played whole (no cut), or through `kept`.
struct Programme {
  TokenIndex index;
  Snapshot snapshot;

  explicit Programme(std::vector<Token> tokens, std::vector<KeptSpan> kept = {}, std::uint64_t length = 100000) {
    index = TokenIndex::make(Revision{1}, std::move(tokens));
    if (kept.empty()) kept = {KeptSpan{Frames{0}, Frames{length}, Frames{0}}};
    snapshot.kept = std::move(kept);
    snapshot.output_length = Frames{length};
    snapshot.index = &index;
    snapshot.names = {{kAnn, "Ann"}, {kBo, "Bo"}};
    snapshot.rate = SampleRate{1000};
  }
  Programme(const Programme&) = delete;

  std::vector<KeptWord> words(bool names = false) const { return kept_words(snapshot, names).items; }
  std::vector<Cue> cues(const CueProfile& profile = vtt_profile, bool names = false) const {
    return build::cues(kept_words(snapshot, names), profile).items;
  }
};

std::vector<bool> breaks(const std::vector<KeptWord>& words) {
  std::vector<bool> out;
  for (const KeptWord& w : words) out.push_back(w.break_before);
  return out;
}

std::vector<std::vector<std::string>> lines(const std::vector<Cue>& cues) {
  std::vector<std::vector<std::string>> out;
  for (const Cue& cue : cues) out.push_back(cue.lines);
  return out;
}

TEST(KeptWords, GapsSentenceEndsAndSpeakersBreakATracksSpeech) {
  struct Case {
    const char* what;
    std::vector<Token> tokens;
    std::vector<bool> breaks;
  };
  const Case cases[] = {
      {"0.2 s after a full stop", {word("Hi.", 0, 500), word("there", 700, 900)}, {false, false}},
      {"0.35 s after a full stop", {word("Hi.", 0, 500), word("there", 850, 900)}, {false, true}},
      {"0.35 s without one", {word("Hi", 0, 500), word("there", 850, 900)}, {false, false}},
      {"a second without one", {word("Hi", 0, 500), word("there", 1500, 1600)}, {false, true}},
      {"an Arabic question mark",
       {word("\u0645\u0631\u062D\u0628\u0627\u061F", 0, 500), word("x", 850, 900)},
       {false, true}},
      {"a new speaker", {word("Hi", 0, 500, kHost, kAnn), word("there", 500, 600, kHost, kBo)}, {false, true}},
      {"a speaker known on one side only",
       {word("Hi", 0, 500, kHost, kAnn), word("so", 500, 600), word("there", 600, 700, kHost, kAnn)},
       {false, false, false}},
      {"a pause anywhere parts the tracks that spoke",
       {word("a", 0, 100), pause(5000, 5100), word("b", 100, 200), word("c", 200, 300, kGuest)},
       {false, true, false}},
  };
  for (const Case& c : cases) {
    const Programme programme(c.tokens);
    EXPECT_EQ(breaks(programme.words()), c.breaks) << c.what;
  }
}

TEST(KeptWords, ACutWordStillEndsItsTracksSentence) {
  std::vector<Token> tokens{word("one", 0, 400), word("two.", 400, 500), word("three", 850, 900)};
  tokens[1].cut = dravenil::test::cut_id(1);
  // The cut word is removed from the programme; the gap after it counts from its end.
  const Programme programme(
      tokens, {KeptSpan{Frames{0}, Frames{400}, Frames{0}}, KeptSpan{Frames{500}, Frames{1000}, Frames{400}}}, 900);
  const auto words = programme.words();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].text, "three");
  EXPECT_TRUE(words[1].break_before);
  EXPECT_EQ(words[1].start, Frames{750});
  EXPECT_EQ(words[1].end, Frames{800});
}

TEST(KeptWords, WordsArePlacedOnTheOutputTimeline) {
  // Kept: source 0..1000 at 0, 2000..3000 at 1000, 4000..5000 at 2000.
  const std::vector<KeptSpan> kept{{Frames{0}, Frames{1000}, Frames{0}},
                                   {Frames{2000}, Frames{3000}, Frames{1000}},
                                   {Frames{4000}, Frames{5000}, Frames{2000}}};
  struct Case {
    const char* what;
    std::uint64_t start, end;
    std::uint64_t out_start, out_end;
  };
  const Case cases[] = {
      {"inside one range", 2100, 2200, 1100, 1200},
      {"across a cut", 900, 2100, 900, 1100},
      {"starting inside a cut", 1500, 2100, 1000, 1100},
      {"inside a cut: a millisecond where it was", 1200, 1800, 1000, 1001},
      {"after the last range: a millisecond at the end", 6000, 6100, 2999, 3000},
      {"shorter than a millisecond", 4500, 4500, 2500, 2501},
  };
  for (const Case& c : cases) {
    const Programme programme({word("w", c.start, c.end)}, kept, 3000);
    const auto words = programme.words();
    ASSERT_EQ(words.size(), 1u) << c.what;
    EXPECT_EQ(words[0].start, Frames{c.out_start}) << c.what;
    EXPECT_EQ(words[0].end, Frames{c.out_end}) << c.what;
  }
  // A programme shorter than a millisecond shows no word at all.
  const Programme empty({word("w", 0, 100)}, {KeptSpan{Frames{0}, Frames{0}, Frames{0}}}, 0);
  EXPECT_TRUE(empty.words().empty());
}

TEST(KeptWords, SpeakersParagraphsAndDirection) {
  std::vector<Token> tokens{word("  Hello ", 0, 100, kHost, kAnn), word("yes", 100, 200, kGuest, kBo),
                            word("again", 200, 300, kHost), word("and", 300, 400, kHost)};
  tokens[1].paragraph_break = true;  // follows another track: not the guest's own break
  tokens[3].paragraph_break = true;  // follows its own track
  Programme programme(tokens);
  programme.snapshot.right_to_left = {{kGuest, true}};
  const auto named = programme.words(true);
  ASSERT_EQ(named.size(), 4u);
  EXPECT_EQ(named[0].text, "Hello");
  EXPECT_EQ(named[0].label, "Ann");
  EXPECT_EQ(named[1].label, "Bo");
  EXPECT_EQ(named[2].label, std::nullopt);
  EXPECT_EQ(programme.words(false)[0].label, std::nullopt);
  EXPECT_EQ(programme.words(false)[0].name, "Ann");
  EXPECT_FALSE(named[0].right_to_left);
  EXPECT_TRUE(named[1].right_to_left);
  const std::vector<bool> paragraph{named[0].paragraph_start, named[1].paragraph_start, named[2].paragraph_start,
                                    named[3].paragraph_start};
  EXPECT_EQ(paragraph, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(breaks(named), (std::vector<bool>{false, false, false, true}));
}

TEST(Cues, WordsShareACueUntilABreak) {
  const Programme programme(
      {word("Hi.", 0, 500), word("there", 700, 900), word("again.", 900, 1000), word("Later", 1350, 1500)});
  const auto cues = programme.cues();
  EXPECT_EQ(lines(cues), (std::vector<std::vector<std::string>>{{"Hi. there again."}, {"Later"}}));
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].start, Frames{0});
  EXPECT_EQ(cues[0].end, Frames{1000});
  EXPECT_EQ(cues[1].start, Frames{1350});
}

TEST(Cues, SrtLeavesRoomForTheNameOnTheFirstLineOnly) {
  // Ten-character words: with "Ann" (3 + 2) the first line holds 27
  // characters, two words; the second 32, three words; a third line is never
  // made, so the sixth word opens the next cue.
  std::vector<Token> tokens;
  for (std::uint64_t i = 0; i < 6; ++i) {
    tokens.push_back(word(std::string(10, static_cast<char>('a' + i)), i * 100, i * 100 + 100, kHost, kAnn));
  }
  const Programme programme(tokens);
  const auto cues = programme.cues(srt_profile, true);
  EXPECT_EQ(lines(cues), (std::vector<std::vector<std::string>>{
                             {"aaaaaaaaaa bbbbbbbbbb", "cccccccccc dddddddddd eeeeeeeeee"}, {"ffffffffff"}}));
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].label, "Ann");
  EXPECT_EQ(cues[0].end, Frames{500});
  EXPECT_EQ(cues[1].start, Frames{500});
  // The name narrows the line even when it is not printed; without a speaker
  // the first line holds 32 characters too.
  EXPECT_EQ(lines(programme.cues(srt_profile, false)), lines(cues));
  for (Token& token : tokens) token.speaker.participant.reset();
  const Programme anonymous(tokens);
  EXPECT_EQ(lines(anonymous.cues(srt_profile)),
            (std::vector<std::vector<std::string>>{
                {"aaaaaaaaaa bbbbbbbbbb cccccccccc", "dddddddddd eeeeeeeeee ffffffffff"}}));
}

TEST(Cues, AWordWiderThanALineIsSplitByItsClusters) {
  // 80 characters, the seventh carrying a combining accent (still one): pieces
  // of 32, 32 and 16 clusters sharing the word's 8000 frames in proportion.
  std::string long_word = "abcdefg\u0301";
  long_word += std::string(73, 'x');
  const Programme programme({word(long_word, 0, 8000)});
  const auto cues = programme.cues(srt_profile);
  ASSERT_EQ(cues.size(), 2u);
  ASSERT_EQ(cues[0].lines.size(), 2u);
  EXPECT_EQ(cues[0].lines[0], "abcdefg\u0301" + std::string(25, 'x'));
  EXPECT_EQ(cues[0].lines[1], std::string(32, 'x'));
  EXPECT_EQ(cues[1].lines, (std::vector<std::string>{std::string(16, 'x')}));
  EXPECT_EQ(cues[0].start, Frames{0});
  EXPECT_EQ(cues[0].end, Frames{6400});
  EXPECT_EQ(cues[1].start, Frames{6400});
  EXPECT_EQ(cues[1].end, Frames{8000});
}

TEST(Cues, OverlappingSpeakersGetOverlappingCuesInStartOrder) {
  const Programme programme({word("host", 0, 1000), word("guest", 500, 1500, kGuest), word("more", 1000, 1200),
                             word("also", 1500, 1600, kGuest)});
  const auto cues = programme.cues();
  EXPECT_EQ(lines(cues), (std::vector<std::vector<std::string>>{{"host more"}, {"guest also"}}));
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].end, Frames{1200});
  EXPECT_EQ(cues[1].start, Frames{500});
}

TEST(Cues, ABreakClosesTheOpenCueWhereTheNextBegins) {
  // The host's cue runs to 2000; after a pause the next word, at 1500 in the
  // output of this overlapping transcript, ends it there.
  const Programme programme({word("long", 0, 2000), pause(2000, 2100), word("next", 1500, 2500)});
  const auto cues = programme.cues();
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(cues[0].end, Frames{1500});
  EXPECT_EQ(cues[1].start, Frames{1500});
}

TEST(CueProfiles, OnlyTheSubtitleFormatsHaveOne) {
  EXPECT_EQ(profile_of(TranscriptFormat::Vtt), vtt_profile);
  EXPECT_EQ(profile_of(TranscriptFormat::Srt), srt_profile);
  EXPECT_EQ(profile_of(TranscriptFormat::Text), std::nullopt);
  EXPECT_EQ(profile_of(TranscriptFormat::Json), std::nullopt);
}

TEST(KeptSpans, RangesFollowOneAnotherOnTheOutput) {
  const edl::Playlist playlist = edl::Edl::make({Cut{Frames{100}, Frames{300}, Frames{0}}}, Frames{1000}).compile();
  EXPECT_EQ(kept_spans(playlist),
            (std::vector<KeptSpan>{{Frames{0}, Frames{100}, Frames{0}}, {Frames{300}, Frames{1000}, Frames{100}}}));
}

TEST(ReadClusters, MarksStayWithTheCharacterBeforeThem) {
  using text::reading::read_clusters;
  EXPECT_TRUE(read_clusters("").empty());
  EXPECT_EQ(read_clusters("ab"), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(read_clusters("e\u0301\u0302x"), (std::vector<std::string_view>{"e\u0301\u0302", "x"}));
  EXPECT_EQ(read_clusters("\u0301a"), (std::vector<std::string_view>{"\u0301", "a"}));
  EXPECT_EQ(text::reading::width("e\u0301x"), 2u);
}

TEST(LineMark, ARightToLeftLineOpeningWithoutARightToLeftLetterIsMarked) {
  using text::bidi::line_mark;
  constexpr char32_t rlm = 0x200F;
  struct Case {
    const char* what;
    bool rtl;
    std::string line;
    std::optional<char32_t> mark;
  };
  const Case cases[] = {
      {"left to right", false, "Ann: hi", std::nullopt},
      {"a Latin name first", true, "Ann: \u0645\u0631\u062D\u0628\u0627", rlm},
      {"an Arabic word first", true, "\u0645\u0631\u062D\u0628\u0627 Ann", std::nullopt},
      {"a Hebrew word after digits", true, "12 \u05E9\u05DC\u05D5\u05DD", std::nullopt},
      {"digits and punctuation only", true, "12, 13!", rlm},
      {"empty", true, "", rlm},
      {"marked already", true, "\u200FAnn", std::nullopt},
      {"an Arabic letter mark", true, "\u061CAnn", std::nullopt},
      {"a left-to-right mark first", true, "\u200E\u0645", rlm},
      {"a combining mark is not a letter", true, "\u0301\u05E9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(line_mark(c.rtl, c.line), c.mark) << c.what;
}

}  // namespace
}  // namespace dravenil::core::export_cues
