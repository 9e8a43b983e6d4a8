#include "transcript/alignment/aligned_edges.h"

#include "alignment_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravenil::core {

using namespace transcript;
using namespace transcript::alignment;
using namespace transcript::deletion;
namespace {

using testing::engine_ref;
using testing::track_of;
using testing::transcript_id;
using testing::word;

// Five words on track 1 (0-100, 100-200, ... 400-500), aligned by one whole
// pass that placed each 10 frames late unless listed as unplaced.
struct AlignedWords {
  PlanInput input;
  AlignmentIndex index;
  Table table;

  explicit AlignedWords(Engine engine = Engine::apple, std::vector<std::uint32_t> unplaced = {},
                        std::vector<std::string> texts = {}, bool with_pass = true) {
    input.tracks = {track_of(1), track_of(2)};
    for (std::uint32_t i = 0; i < 5; ++i) {
      input.tokens.push_back(word(1, i, 100 * i, 100 * (i + 1), i < texts.size() ? texts[i] : "word"));
    }
    input.length = Frames{1000};
    input.rate = SampleRate{16000};
    std::vector<AlignmentPass> passes;
    if (with_pass) passes.push_back(whole_pass(unplaced));
    index = AlignmentIndex::make(input.tokens, std::move(passes), {{track_of(1), alignment::profile::row("fr")}},
                                 {{track_of(1), engine}});
    table = Table::make(input);
    table.alignment = &index;
  }

  AlignmentPass whole_pass(const std::vector<std::uint32_t>& unplaced) const {
    const auto basis = validity::basis(input.tokens);
    AlignmentPass pass{std::string(alignment::profile::plain), {}, track_of(1), transcript_id(1), 1, PassKind::whole};
    for (const Token& t : input.tokens) {
      const TokenRef::Engine* w = engine_word(t);
      if (!w || t.track != track_of(1)) continue;
      std::optional<WordSpan> placed = WordSpan{t.start + Frames{10}, t.end + Frames{10}};
      if (std::find(unplaced.begin(), unplaced.end(), w->index) != unplaced.end()) placed.reset();
      pass.words.push_back(AlignmentRow::of(basis.at(TokenRef{*w}), {placed, std::nullopt, w->index}));
    }
    return pass;
  }

  Shape part(std::vector<std::size_t> positions) const {
    Shape shape;
    for (std::size_t p : positions) shape.lexical.push_back({p, input.tokens[p].start, input.tokens[p].end});
    return shape;
  }
};

WordSpan word_span(std::uint64_t start, std::uint64_t end) { return {Frames{start}, Frames{end}}; }

const PassChoice whole_choice{1, PassKind::whole};

TEST(AlignedEdges, OnlyPartsOnWholeAlignedTracks) {
  AlignedWords without_pass(Engine::apple, {}, {}, false);
  EXPECT_FALSE(uses_alignment(without_pass.table, without_pass.part({2}), {2}));
  EXPECT_FALSE(Edges::make(without_pass.table, without_pass.part({2}), {2}));

  AlignedWords aligned;
  EXPECT_TRUE(uses_alignment(aligned.table, aligned.part({2}), {2}));
  EXPECT_FALSE(uses_alignment(aligned.table, Shape{}, {}));
  aligned.table.alignment = nullptr;
  EXPECT_FALSE(Edges::make(aligned.table, aligned.part({2}), {2}));
}

TEST(AlignedEdges, PlacesAPartFromItsPass) {
  const AlignedWords a;
  const auto edges = Edges::make(a.table, a.part({2}), {2});
  ASSERT_TRUE(edges);
  EXPECT_EQ(&edges->first(), &a.input.tokens[2]);
  EXPECT_EQ(&edges->last(), &a.input.tokens[2]);
  EXPECT_EQ(edges->previous(), &a.input.tokens[1]);
  EXPECT_EQ(edges->next(), &a.input.tokens[3]);
  EXPECT_EQ(edges->choices().at(track_of(1)), whole_choice);
  EXPECT_EQ(edges->range(a.input.tokens[2]), word_span(210, 310));
  EXPECT_EQ(edges->neighbour(a.input.tokens[1]), word_span(110, 210));

  const auto cover = edges->cover();
  EXPECT_EQ(cover.first, &a.input.tokens[2]);
  EXPECT_EQ(cover.last, &a.input.tokens[2]);
  EXPECT_EQ(cover.start, Frames{210});
  EXPECT_EQ(cover.end, Frames{310});

  // The French row keeps nothing clear before and 10 ms after.
  EXPECT_EQ(edges->hangovers().before, 0.0);
  EXPECT_EQ(edges->hangovers().after, 0.01);
  EXPECT_FALSE(edges->departs());

  const std::vector<ViewRef> context{engine_ref(1, 2), engine_ref(1, 1), engine_ref(9, 0)};
  const PlacementFacts facts = edges->facts(a.table, context);
  EXPECT_EQ(facts.refs, (std::vector<ViewRef>{engine_ref(1, 2), engine_ref(1, 1), engine_ref(1, 3)}));
  EXPECT_EQ(facts.choices, (std::vector<std::pair<TrackId, std::optional<PassChoice>>>{{track_of(1), whole_choice}}));
  EXPECT_EQ(facts.recorded, (std::vector<RecordedToken>{{engine_ref(1, 2), Frames{210}, Frames{310}},
                                                        {engine_ref(1, 1), Frames{110}, Frames{210}}}));
  EXPECT_FALSE(facts.neighbours);
  EXPECT_FALSE(facts.no_room);
  EXPECT_FALSE(facts.hangovers_dropped);
}

TEST(AlignedEdges, PartAtTheStartTakesItsOwnHangover) {
  const AlignedWords a;
  const auto edges = Edges::make(a.table, a.part({0, 1}), {0, 1});
  ASSERT_TRUE(edges);
  EXPECT_EQ(edges->previous(), nullptr);
  EXPECT_EQ(&edges->last(), &a.input.tokens[1]);
  // "before" falls back on the first word's track row (French: 0 s).
  EXPECT_EQ(edges->hangovers().before, 0.0);
  EXPECT_EQ(edges->facts(a.table, {}).refs,
            (std::vector<ViewRef>{engine_ref(1, 0), engine_ref(1, 1), engine_ref(1, 2)}));
}

TEST(AlignedEdges, DerivedPositionsOfWhisperTracks) {
  // Words 1 and 2 unplaced; 2 has a kept placement inside its gap.
  AlignedWords a(Engine::whisper, {1, 2});
  auto pass = a.whole_pass({1, 2});
  pass.words[2].kept = WordSpan{Frames{250}, Frames{290}};
  a.index = AlignmentIndex::make(a.input.tokens, {pass}, {}, {{track_of(1), Engine::whisper}});

  const auto edges = Edges::make(a.table, a.part({2}), {2});
  ASSERT_TRUE(edges);
  EXPECT_EQ(edges->range(a.input.tokens[2]), word_span(250, 290));      // from its kept placement
  EXPECT_EQ(edges->neighbour(a.input.tokens[1]), word_span(110, 210));  // interpolated
  EXPECT_EQ(edges->range(a.input.tokens[1]), word_span(100, 200));      // ranges take derived only from kept
  EXPECT_TRUE(edges->departs());

  const Edges today = edges->today();
  EXPECT_FALSE(today.derived());
  EXPECT_FALSE(today.departs());
  EXPECT_EQ(today.range(a.input.tokens[2]), word_span(200, 300));
  EXPECT_EQ(today.neighbour(a.input.tokens[1]), word_span(100, 200));
  EXPECT_EQ(edges->record_bystander(a.input.tokens[1]), (RecordedToken{engine_ref(1, 1), Frames{110}, Frames{210}}));
  EXPECT_EQ(today.record_bystander(a.input.tokens[1]), (RecordedToken{engine_ref(1, 1), Frames{100}, Frames{200}}));
}

TEST(AlignedEdges, FactsOfBothPlacementsAgreeWithoutDerivedDifferences) {
  const AlignedWords a(Engine::whisper);
  const auto edges = Edges::make(a.table, a.part({1, 2, 3}), {1, 2, 3});
  ASSERT_TRUE(edges);
  const std::vector<ViewRef> context{engine_ref(1, 1), engine_ref(1, 3)};
  EXPECT_FALSE(edges->departs());
  EXPECT_EQ(edges->facts(a.table, context), edges->today().facts(a.table, context));
}

TEST(AlignedEdges, UnanchoredTracksChooseFromTheirOwnEnds) {
  // Only the middle word spells: the part's ends and neighbours cannot
  // anchor track 1, whose choice then rests on the part's ends alone.
  const AlignedWords a(Engine::apple, {}, {"7", "42", "word", "99", "8"});
  const auto edges = Edges::make(a.table, a.part({1, 2, 3}), {1, 2, 3});
  ASSERT_TRUE(edges);
  EXPECT_EQ(edges->choices().at(track_of(1)), std::nullopt);
  EXPECT_EQ(edges->range(a.input.tokens[2]), word_span(200, 300));
  EXPECT_EQ(aligned_edges::needed_choice(a.table, a.index, track_of(1), edges->tokens()), whole_choice);
}

TEST(AlignedEdges, CoverAcrossTracks) {
  AlignedWords a;
  // A word of track 2 starting before the part's first word on track 1.
  Token other = word(2, 0, 150, 250);
  a.input.tokens.insert(a.input.tokens.begin() + 2, other);  // positions: w0 w1 other w2 w3 w4
  a.index = AlignmentIndex::make(a.input.tokens, {a.whole_pass({})}, {}, {});
  a.table = Table::make(a.input);
  a.table.alignment = &a.index;
  Shape shape;
  shape.lexical = {{3, Frames{200}, Frames{300}}, {2, Frames{150}, Frames{250}}};
  const auto edges = Edges::make(a.table, shape, {2, 3});
  ASSERT_TRUE(edges);
  const auto cover = edges->cover();
  EXPECT_EQ(cover.first, &a.input.tokens[2]);  // the other track's word starts earlier
  EXPECT_EQ(cover.start, Frames{150});
  EXPECT_EQ(cover.last, &a.input.tokens[3]);
  EXPECT_EQ(cover.end, Frames{310});
  // A bystander of a track without a choice is recorded where it stands.
  EXPECT_EQ(edges->choices().at(track_of(2)), std::nullopt);
  EXPECT_EQ(edges->record_bystander(a.input.tokens[2]), (RecordedToken{engine_ref(2, 0), Frames{150}, Frames{250}}));
}

}  // namespace
}  // namespace dravenil::core
