#include "dravenil-core/transcript/alignment/alignment_index.h"

#include "alignment_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {

using namespace transcript::alignment;
namespace {

using testing::engine_ref;
using testing::inserted;
using testing::track_of;
using testing::transcript_id;
using testing::word;

const std::string plain{transcript::alignment::profile::plain};

// A pass over the given tokens as they stand now, each placed at `shift`
// frames after its own start and end unless listed as unplaced.
AlignmentPass pass_over(const std::vector<Token>& tokens, std::uint8_t track, std::uint64_t seq, PassKind kind,
                        std::vector<std::uint32_t> unplaced = {}, std::uint64_t shift = 1) {
  const auto basis = validity::basis(tokens);
  AlignmentPass pass{plain, {}, track_of(track), transcript_id(track), seq, kind};
  for (const Token& token : tokens) {
    const TokenRef::Engine* w = engine_word(token);
    if (!w || token.track != track_of(track)) continue;
    std::optional<WordSpan> placed = WordSpan{token.start + Frames{shift}, token.end + Frames{shift}};
    if (std::find(unplaced.begin(), unplaced.end(), w->index) != unplaced.end()) placed.reset();
    pass.words.push_back(AlignmentRow::of(basis.at(TokenRef{*w}), {placed, std::nullopt, 0}));
  }
  return pass;
}

std::vector<Token> five_words() {
  return {word(1, 0, 0, 100), word(1, 1, 100, 200), word(1, 2, 200, 300), word(1, 3, 300, 400), word(1, 4, 400, 500)};
}

AlignmentIndex index_of(const std::vector<Token>& tokens, std::vector<AlignmentPass> passes,
                        Engine engine = Engine::apple) {
  return AlignmentIndex::make(tokens, std::move(passes), {}, {{track_of(1), engine}});
}

std::vector<const Token*> group_of(const std::vector<Token>& tokens, std::initializer_list<std::size_t> positions) {
  std::vector<const Token*> out;
  for (std::size_t p : positions) out.push_back(&tokens[p]);
  return out;
}

TEST(AlignmentIndex, AcceptsOnlyCurrentPassesOfKnownProfiles) {
  const auto tokens = five_words();
  AlignmentPass stale = pass_over(tokens, 1, 1, PassKind::whole);
  stale.transcript_id = transcript_id(9);
  AlignmentPass shouting = pass_over(tokens, 1, 2, PassKind::whole);
  shouting.profile = "OMNIASR-CTC-300M-PAL4/CTC-VITERBI-1";
  AlignmentPass unknown = pass_over(tokens, 1, 3, PassKind::whole);
  unknown.profile = "omniasr-ctc-300m-pal4/ctc-viterbi-2";
  const auto none = index_of(tokens, {stale, shouting, unknown});
  EXPECT_TRUE(none.passes().empty());
  EXPECT_TRUE(none.whole_tracks().empty());
  EXPECT_FALSE(none.alignable(tokens[0]));

  for (const auto profile : {transcript::alignment::profile::plain, transcript::alignment::profile::late_3s,
                             transcript::alignment::profile::late_2s}) {
    AlignmentPass pass = pass_over(tokens, 1, 4, PassKind::whole);
    pass.profile = profile;
    const auto index = index_of(tokens, {pass});
    ASSERT_EQ(index.passes().size(), 1u) << profile;
    EXPECT_EQ(index.aligned().size(), 5u);
    EXPECT_TRUE(index.alignable(tokens[2]));
  }
}

TEST(AlignmentIndex, ChangedWordCountsRetirePlacements) {
  auto tokens = five_words();
  const AlignmentPass pass = pass_over(tokens, 1, 1, PassKind::whole);

  // A correction that keeps the word count keeps every placement.
  tokens[2].display_text = "other";
  EXPECT_EQ(index_of(tokens, {pass}).aligned().size(), 5u);

  // One that splits word 2 in two retires it and both its neighbours.
  tokens[2].display_text = "two words";
  tokens[2].word_count = 2;
  const auto index = index_of(tokens, {pass});
  EXPECT_EQ(index.aligned(), (std::unordered_set<TokenRef>{engine_ref(1, 0), engine_ref(1, 4)}));
  const PassChoice whole{1, PassKind::whole};
  EXPECT_EQ(index.range(tokens[1], whole), (WordSpan{Frames{100}, Frames{200}}));
  EXPECT_EQ(index.range(tokens[0], whole), (WordSpan{Frames{1}, Frames{101}}));
}

TEST(AlignmentIndex, InsertedWordsTakeNoPartAndDisturbNoNeighbour) {
  auto tokens = five_words();
  const AlignmentPass pass = pass_over(tokens, 1, 1, PassKind::whole);
  tokens.insert(tokens.begin() + 2, inserted(1, 7, 150, 160));
  const auto index = index_of(tokens, {pass});
  EXPECT_EQ(index.aligned().size(), 5u);
  EXPECT_FALSE(index.alignable(tokens[2]));
  EXPECT_FALSE(index.basis().contains(TokenRef::inserted(EditId{7})));
}

TEST(AlignmentIndex, ChoosesWholePassesThenTheLatest) {
  const auto tokens = five_words();
  const auto group = group_of(tokens, {1, 2});
  const auto whole5 = pass_over(tokens, 1, 5, PassKind::whole);
  const auto window7 = pass_over(tokens, 1, 7, PassKind::window);
  const auto window9 = pass_over(tokens, 1, 9, PassKind::window);

  EXPECT_EQ(index_of(tokens, {whole5, window9}).choose(track_of(1), group), (PassChoice{5, PassKind::whole}));
  // Window passes count once a whole pass made the track alignable.
  AlignmentPass partial = whole5;
  partial.words.erase(partial.words.begin() + 1);  // lacks word 1
  EXPECT_EQ(index_of(tokens, {partial, window7, window9}).choose(track_of(1), group),
            (PassChoice{9, PassKind::window}));
  // A full tie goes to the later pass of the list.
  auto twin = window9;
  twin.words[1].placed = WordSpan{Frames{0}, Frames{1}};
  const auto tied = index_of(tokens, {partial, window9, twin});
  EXPECT_EQ(tied.range(tokens[1], tied.choose(track_of(1), group)), (WordSpan{Frames{0}, Frames{1}}));

  // Nothing without keys, and nothing on a track without a whole pass.
  EXPECT_FALSE(index_of(tokens, {whole5}).choose(track_of(2), group));
  const auto windows_only = index_of(tokens, {window7});
  EXPECT_FALSE(windows_only.choose(track_of(1), group));
  EXPECT_EQ(windows_only.range(tokens[1], PassChoice{7, PassKind::window}), (WordSpan{Frames{100}, Frames{200}}));
}

TEST(AlignmentIndex, CoveringNeedsWindowsToPlaceTheContextEnds) {
  const auto tokens = five_words();
  auto whole = pass_over(tokens, 1, 1, PassKind::whole);
  whole.words.erase(whole.words.begin() + 2);  // the whole pass lacks word 2
  const auto good = pass_over(tokens, 1, 3, PassKind::window);
  const auto loose = pass_over(tokens, 1, 4, PassKind::window, {0});  // first context word unplaced

  const std::vector<std::size_t> positions{2};
  const auto around = anchors(tokens, track_of(1), positions);
  ASSERT_TRUE(around);
  ASSERT_EQ(around->context.size(), 5u);

  const auto index = index_of(tokens, {whole, good, loose});
  EXPECT_EQ(index.choose(track_of(1), around->group), (PassChoice{4, PassKind::window}));
  EXPECT_EQ(index.covering(track_of(1), *around), (PassChoice{3, PassKind::window}));
  EXPECT_FALSE(index_of(tokens, {whole, loose}).covering(track_of(1), *around));

  EXPECT_FALSE(index.passes()[1].covers(std::span<const Token* const>{}));
}

TEST(AlignmentIndex, AnchorsTakeTwoEngineWordsOfContext) {
  std::vector<Token> tokens = five_words();
  tokens.insert(tokens.begin() + 1, word(2, 0, 50, 150));  // another track
  tokens.push_back(word(1, 5, 500, 600));
  // positions: 0 w0, 1 other, 2 w1, 3 w2, 4 w3, 5 w4, 6 w5
  const std::vector<std::size_t> positions{4, 1};
  const auto around = anchors(tokens, track_of(1), positions);
  ASSERT_TRUE(around);
  EXPECT_EQ(around->group, group_of(tokens, {4}));
  EXPECT_EQ(around->context, group_of(tokens, {2, 3, 4, 5, 6}));

  const std::vector<std::size_t> at_start{0};
  EXPECT_EQ(anchors(tokens, track_of(1), at_start)->context, group_of(tokens, {0, 2, 3}));
  const std::vector<std::size_t> past{7};
  EXPECT_FALSE(anchors(tokens, track_of(1), past));
  const std::vector<std::size_t> elsewhere{1};
  EXPECT_FALSE(anchors(tokens, track_of(1), elsewhere));
}

TEST(AlignmentIndex, DerivesUnplacedWordsOfWhisperTracks) {
  const auto tokens = five_words();
  // Words 1 and 2 unplaced between placed 0 (ends 101) and 3 (starts 301).
  auto pass = pass_over(tokens, 1, 1, PassKind::whole, {1, 2});
  const PassChoice whole{1, PassKind::whole};

  EXPECT_TRUE(index_of(tokens, {pass}, Engine::apple).passes()[0].derived.empty());
  const auto index = index_of(tokens, {pass}, Engine::whisper);
  EXPECT_EQ(index.derived(tokens[1], whole), (Derived{Frames{101}, Frames{201}, false}));
  EXPECT_EQ(index.derived(tokens[2], whole), (Derived{Frames{201}, Frames{301}, false}));
  EXPECT_FALSE(index.derived(tokens[0], whole));
  EXPECT_FALSE(index.derived(tokens[1], PassChoice{1, PassKind::window}));
  EXPECT_FALSE(index.derived(tokens[1], std::nullopt));
  // Range still answers the token's own times for unplaced words.
  EXPECT_EQ(index.range(tokens[1], whole), (WordSpan{Frames{100}, Frames{200}}));

  // A kept placement inside the gap wins, clamped to it.
  pass.words[1].kept = WordSpan{Frames{90}, Frames{150}};
  pass.words[2].kept = WordSpan{Frames{400}, Frames{450}};  // outside the gap: not used
  const auto with_kept = index_of(tokens, {pass}, Engine::whisper);
  EXPECT_EQ(with_kept.derived(tokens[1], whole), (Derived{Frames{101}, Frames{150}, true}));
  EXPECT_EQ(with_kept.derived(tokens[2], whole), (Derived{Frames{201}, Frames{301}, true}));
}

TEST(AlignmentIndex, DerivedRunsAtTheEdgesAndAbsentNeighbours) {
  const auto tokens = five_words();
  const PassChoice whole{1, PassKind::whole};
  // Word 0 unplaced at the start: its gap begins at its own start.
  const auto first = index_of(tokens, {pass_over(tokens, 1, 1, PassKind::whole, {0}, 50)}, Engine::whisper);
  EXPECT_EQ(first.derived(tokens[0], whole), (Derived{Frames{0}, Frames{150}, false}));
  // Word 4 unplaced at the end: its gap ends at its own end (raised to the gap start).
  const auto last = index_of(tokens, {pass_over(tokens, 1, 1, PassKind::whole, {4}, 150)}, Engine::whisper);
  EXPECT_EQ(last.derived(tokens[4], whole), (Derived{Frames{550}, Frames{550}, false}));

  // A neighbour missing from the pass cancels the run.
  auto pass = pass_over(tokens, 1, 1, PassKind::whole, {2});
  pass.words.erase(pass.words.begin() + 3);
  EXPECT_FALSE(index_of(tokens, {pass}, Engine::whisper).derived(tokens[2], whole));
}

TEST(AlignmentIndex, Proportional) {
  using transcript::alignment::derived::proportional;
  const std::vector<WordSpan> own{{Frames{10}, Frames{20}}, {Frames{20}, Frames{30}}};
  EXPECT_EQ(transcript::alignment::derived::proportional(own, Frames{100}, Frames{140}),
            (std::vector<WordSpan>{{Frames{100}, Frames{120}}, {Frames{120}, Frames{140}}}));
  // Halves round away from zero.
  EXPECT_EQ(transcript::alignment::derived::proportional(own, Frames{0}, Frames{5}),
            (std::vector<WordSpan>{{Frames{0}, Frames{3}}, {Frames{3}, Frames{5}}}));
  // A run of no length takes the whole gap.
  const std::vector<WordSpan> instant{{Frames{10}, Frames{10}}, {Frames{10}, Frames{10}}};
  EXPECT_EQ(transcript::alignment::derived::proportional(instant, Frames{100}, Frames{140}),
            (std::vector<WordSpan>(2, {Frames{100}, Frames{140}})));
}

}  // namespace
}  // namespace dravenil::core
