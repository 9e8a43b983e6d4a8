#include <gtest/gtest.h>

#include <string>

#include "dravenil-core/transcript/view/draft.h"
#include "dravenil-core/transcript/view/orphan.h"
#include "frame_values.h"
#include "transcript/view/view_order.h"

namespace dravenil::core {

using namespace transcript::view;
namespace {

using testing::frames;

TranscriptId transcript_of(std::uint8_t n) {
  Uuid uuid{};
  auto bytes = uuid.bytes();
  bytes[15] = n;
  return TranscriptId(Uuid(bytes));
}

// A recognised word of transcript `t` at index `i`; its text names it so the
// order of the result reads directly.
Token word_named(std::uint8_t t, std::uint32_t i, std::uint64_t start, std::string name) {
  Token token;
  token.ref = TokenRef::engine(transcript_of(t), i);
  token.kind = TokenKind::word;
  token.text = std::move(name);
  token.start = frames(start);
  token.end = frames(start + 10);
  return token;
}

Token insert_named(std::uint64_t edit, std::uint64_t start, std::string name) {
  Token token;
  token.ref = TokenRef::inserted(EditId{edit});
  token.inserted = true;
  token.text = std::move(name);
  token.start = frames(start);
  token.end = frames(start + 10);
  return token;
}

Token wordless(TokenKind kind, std::uint64_t start, std::uint64_t end, std::string name) {
  Token token;
  token.ref = kind == TokenKind::pause ? ViewRef(PauseRef{frames(start), frames(end)})
                                       : ViewRef(SoundRef{frames(start), frames(end)});
  token.kind = kind;
  token.text = std::move(name);  // a label for the test only
  token.start = frames(start);
  token.end = frames(end);
  return token;
}

std::vector<std::string> names(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.push_back(t.text);
  return out;
}

TEST(ViewOrder, StartThenTrackThenRecognisedBeforeInsertedThenOrderNumber) {
  std::vector<TrackTokens> tracks(2);
  // Track 0: words at 0 and 100; two insertions at 100, listed out of edit
  // order; an insertion at 50.
  tracks[0].recognised = {word_named(1, 0, 0, "a0"), word_named(1, 1, 100, "a1")};
  tracks[0].inserted = {insert_named(9, 100, "ins9"), insert_named(7, 100, "ins7"), insert_named(8, 50, "ins8")};
  // Track 1 starts at the same frames; its word at 100 comes after every
  // track-0 token at 100 although it is a recognised word.
  tracks[1].recognised = {word_named(2, 0, 0, "b0"), word_named(2, 1, 100, "b1")};
  // A sound before a pause at the same frame in the input: the pause still
  // comes first, and both follow every track's words at that frame.
  std::vector<Token> pauses{wordless(TokenKind::pause, 100, 120, "pause100"),
                            wordless(TokenKind::pause, 20, 40, "pause20")};
  std::vector<Token> sounds{wordless(TokenKind::sound, 100, 110, "sound100"),
                            wordless(TokenKind::sound, 0, 5, "sound0")};

  EXPECT_EQ(names(in_view_order(tracks, pauses, sounds)),
            (std::vector<std::string>{"a0", "b0", "sound0", "pause20", "ins8", "a1", "ins7", "ins9", "b1", "pause100",
                                      "sound100"}));
}

TEST(ViewOrder, EqualKeysKeepTheOrderTheyWereMadeIn) {
  // Two pauses and two sounds with identical keys; the labels show order.
  std::vector<Token> pauses{wordless(TokenKind::pause, 10, 30, "p-first"),
                            wordless(TokenKind::pause, 10, 20, "p-second")};
  std::vector<Token> sounds{wordless(TokenKind::sound, 10, 30, "s-first"),
                            wordless(TokenKind::sound, 10, 15, "s-second")};
  EXPECT_EQ(names(in_view_order({}, pauses, sounds)),
            (std::vector<std::string>{"p-first", "p-second", "s-first", "s-second"}));
}

// A lexical form good enough for these tests: lower-cased, with punctuation
// at the ends trimmed.
std::string test_lexical(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  while (!out.empty() && std::ispunct(static_cast<unsigned char>(out.back()))) out.pop_back();
  while (!out.empty() && std::ispunct(static_cast<unsigned char>(out.front()))) out.erase(0, 1);
  return out;
}

Draft draft(std::string text, std::uint64_t start, std::uint64_t end) {
  Draft d;
  d.text = std::move(text);
  d.start = frames(start);
  d.end = frames(end);
  return d;
}

TEST(ClassificationTexts, LexicalOfCurrentTextJoinedWithSuffix) {
  std::vector<Draft> drafts{draft("Um", 0, 10), draft("like", 10, 20), draft("So", 20, 30)};
  drafts[0].suffix = ",";
  drafts[1].correction = "You Know";
  drafts[1].suffix = "...";
  EXPECT_EQ(classification_texts(drafts, test_lexical), (std::vector<std::string>{"um,", "you know...", "so"}));
}

struct CorrectionCase {
  const char* name;
  std::vector<Draft> drafts;
  std::uint64_t start, end;
  const char* lexical;
  std::optional<std::size_t> expected;
};

class CorrectionTarget : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(CorrectionTarget, PicksTheWord) {
  const auto& c = GetParam();
  EXPECT_EQ(correction_target(c.drafts, {frames(c.start), frames(c.end), c.lexical}, test_lexical), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectionTarget,
    ::testing::Values(CorrectionCase{"exact_match", {draft("the", 0, 10), draft("cat", 10, 20)}, 10, 20, "cat", 1},
                      // Two equal words (timings that overlap) overlapped equally: the
                      // earlier wins.
                      CorrectionCase{"tie_goes_to_earlier", {draft("go", 0, 10), draft("go", 2, 12)}, 1, 11, "go", 0},
                      CorrectionCase{"greater_overlap_wins", {draft("go", 0, 10), draft("go", 10, 20)}, 4, 15, "go", 0},
                      CorrectionCase{
                          "greater_overlap_wins_later", {draft("go", 0, 10), draft("go", 10, 20)}, 6, 20, "go", 1},
                      // The text no longer matches (already re-recognised): an orphan.
                      CorrectionCase{"text_changed", {draft("dog", 0, 10)}, 0, 10, "cat", std::nullopt},
                      // Compared on the uncorrected text, punctuation trimmed, case folded.
                      CorrectionCase{"lexical_compare", {draft("Cat!", 0, 10)}, 0, 10, "cat", 0},
                      // Exactly half of the shorter is not more than half.
                      CorrectionCase{"half_overlap_not_enough", {draft("cat", 0, 10)}, 5, 100, "cat", std::nullopt},
                      CorrectionCase{"more_than_half", {draft("cat", 0, 10)}, 4, 100, "cat", 0},
                      // The shorter of the two is the span: a short span inside a long word.
                      CorrectionCase{"short_span_inside_long_word", {draft("cat", 0, 1000)}, 500, 502, "cat", 0},
                      CorrectionCase{"no_drafts", {}, 0, 10, "cat", std::nullopt},
                      CorrectionCase{"zero_length_span", {draft("cat", 0, 10)}, 5, 5, "cat", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorrectionTarget, LaterCorrectionOfACorrectedWordStillMatchesItsRecognisedText) {
  std::vector<Draft> drafts{draft("cat", 0, 10)};
  drafts[0].correction = "hat";
  EXPECT_EQ(correction_target(drafts, {frames(0), frames(10), "cat"}, test_lexical), 0U);
  EXPECT_EQ(correction_target(drafts, {frames(0), frames(10), "hat"}, test_lexical), std::nullopt);
}

TEST(OrphanOrder, ByEditIdKeepingCollectionOrderOnTies) {
  const auto orphan = [](std::uint64_t edit, OrphanKind kind, std::uint64_t start) {
    return Orphan{EditId{edit}, kind, TrackId{}, frames(start), frames(start + 1), std::nullopt};
  };
  std::vector<Orphan> orphans{orphan(5, OrphanKind::correct, 0), orphan(2, OrphanKind::insert, 1),
                              orphan(5, OrphanKind::assign_speaker, 2), orphan(2, OrphanKind::insert, 3)};
  sort_orphans(orphans);
  std::vector<std::uint64_t> starts;
  for (const auto& o : orphans) starts.push_back(o.start.value);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{1, 3, 0, 2}));
}

TEST(TokenOwnText, HeadOfDisplayTextOrTheWholeWhenTheLengthIsUnusable) {
  struct Case {
    const char* display;
    std::uint32_t bytes;
    const char* expected;
  };
  for (const Case& c : {Case{"cat,", 3, "cat"}, Case{"cat,", 0, ""}, Case{"cat,", 4, "cat,"}, Case{"cat,", 9, "cat,"},
                        Case{"caf\xC3\xA9!", 5, "caf\xC3\xA9"}, Case{"caf\xC3\xA9!", 4, "caf\xC3\xA9!"}}) {  // splits é
    Token token;
    token.display_text = c.display;
    token.own_text_bytes = c.bytes;
    EXPECT_EQ(token.own_text(), c.expected) << c.display << " " << c.bytes;
  }
}

}  // namespace
}  // namespace dravenil::core
