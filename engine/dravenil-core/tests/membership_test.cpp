#include "dravenil-core/transcript/membership/membership.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/membership/membership_state.h"
#include "transcript/membership/membership_measure.h"
#include "transcript/membership/membership_runs.h"

#include "dravenil-testing/ids.h"
#include "frame_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace dravenil::core::transcript::membership {

using namespace transcript::deletion;
namespace {

using test::id_ending;
using testing::frames;

// Ten samples per 10 ms row, 100 rows: one block of a 1000-frame session.
constexpr std::uint64_t row_samples = 10;
const FrameGrid grid{row_samples, 1000};
const TrackId track_a = id_ending<TrackId>(1);
const TrackId track_b = id_ending<TrackId>(2);
const std::vector<TrackId> tracks{track_a, track_b};
const TranscriptId transcript = id_ending<TranscriptId>(9);

// Samples holding `level` for `rows` rows, run after run, to the session end.
std::vector<float> levels(std::initializer_list<std::pair<std::uint64_t, float>> runs) {
  std::vector<float> out;
  for (auto [rows, level] : runs) out.insert(out.end(), rows * row_samples, level);
  out.resize(grid.total, 0.0F);
  return out;
}

FrameCache filled(std::vector<float> a, std::vector<float> b) {
  FrameCache cache(grid, {std::nullopt, std::nullopt});
  const std::vector<std::vector<float>> sources{std::move(a), std::move(b)};
  cache.insert(0, grid.total, sources);
  return cache;
}

// Both tracks steadily loud.
FrameCache loud() { return filled(levels({{100, 0.5F}}), levels({{100, 0.5F}})); }

Token word(std::uint32_t index, std::uint64_t start, std::uint64_t end, TokenKind kind = TokenKind::word,
           TrackId track = track_a) {
  Token t;
  t.ref = TokenRef::engine(transcript, index);
  t.track = track;
  t.kind = kind;
  t.start = frames(start);
  t.end = frames(end);
  return t;
}
Token pause(std::uint64_t start, std::uint64_t end) {
  Token t;
  t.ref = PauseRef{frames(start), frames(end)};
  t.kind = TokenKind::pause;
  t.start = frames(start);
  t.end = frames(end);
  return t;
}
Token sound(std::uint64_t start, std::uint64_t end) {
  Token t;
  t.ref = SoundRef{frames(start), frames(end)};
  t.kind = TokenKind::sound;
  t.start = frames(start);
  t.end = frames(end);
  return t;
}

using dravenil::test::cut_id;
ActiveCut cut(std::uint8_t n, std::uint64_t start, std::uint64_t end, std::uint64_t fade = 0) {
  return ActiveCut{cut_id(n), frames(start), frames(end), frames(fade)};
}
CutSource source(std::uint8_t cut, std::uint8_t run, std::vector<std::pair<Token, FrameSpan>> listed) {
  CutSource s;
  s.cut_id = cut_id(cut);
  s.run_id = cut_id(run);
  for (auto& [token, range] : listed) {
    s.refs.push_back(token.ref);
    s.ranges.push_back(range);
    s.texts.push_back(token.text);
  }
  return s;
}
FrameSpan span(std::uint64_t start, std::uint64_t end) { return {frames(start), frames(end)}; }

std::map<ViewRef, CutId> decide(const std::vector<Token>& tokens, const std::vector<ActiveCut>& cuts,
                                const std::vector<CutSource>& sources = {}, const std::vector<KeptSource>& kept = {},
                                const FrameCache& cache = loud()) {
  auto members = membership_with_kept(tokens, tracks, cuts, sources, kept, cache);
  EXPECT_TRUE(members) << "missing " << (members ? 0 : members.error().start);
  return members ? *members : std::map<ViewRef, CutId>{};
}

TEST(MeasuredParts, KeepsTheRowsLoudOnTheTokensOwnTrack) {
  // Track a: rows 0-9 loud, 10-19 at a tenth of that, then silence; track b
  // silent throughout.
  const FrameCache cache = filled(levels({{10, 0.5F}, {10, 0.01F}}), levels({}));
  struct Case {
    const char* what;
    Token token;
    std::vector<FrameSpan> parts;
  };
  const Case cases[] = {
      {"loud then quiet: the loud rows only, clipped, not merged",
       word(0, 75, 150),
       {span(75, 80), span(80, 90), span(90, 100)}},
      {"silent on its track: the whole span", word(1, 75, 150, TokenKind::word, track_b), {span(75, 150)}},
      {"a pause is whole whatever the levels", pause(75, 150), {span(75, 150)}},
      {"a track the cache does not hold", word(2, 75, 150, TokenKind::word, id_ending<TrackId>(7)), {span(75, 150)}},
      {"past the end of the audio", word(3, 1000, 1200), {span(1000, 1200)}},
      {"silent, reaching past the end", word(4, 990, 1200, TokenKind::filler, track_b), {span(990, 1200)}},
  };
  for (const Case& c : cases) {
    auto parts = measured_parts(c.token, tracks, cache);
    ASSERT_TRUE(parts) << c.what;
    EXPECT_EQ(*parts, c.parts) << c.what;
  }
  Token trackless = word(5, 75, 150);
  trackless.track.reset();
  EXPECT_EQ(*measured_parts(trackless, tracks, cache), (std::vector{span(75, 150)}));
}

TEST(MeasuredParts, AsksForRowsTheCacheLacks) {
  const FrameCache empty(grid, {std::nullopt, std::nullopt});
  EXPECT_EQ(measured_parts(word(0, 75, 150), tracks, empty).error(), (MissingFrames{0, 1000}));
  EXPECT_TRUE(measured_parts(pause(75, 150), tracks, empty));
}

TEST(CoveringMost, NeedsStrictlyMoreThanHalfAndBreaksTies) {
  const std::vector<FrameSpan> parts{span(0, 50), span(50, 100)};
  struct Case {
    const char* what;
    std::vector<ActiveCut> cuts;
    std::optional<std::uint8_t> winner;
  };
  const Case cases[] = {
      {"exactly half", {cut(1, 0, 50)}, std::nullopt},
      {"one frame more", {cut(1, 0, 51)}, 1},
      {"two covering 30 each: the greater", {cut(1, 0, 29), cut(2, 70, 101)}, 2},
      {"two covering 30 each: the earlier start", {cut(2, 70, 100), cut(1, 0, 30)}, 1},
      {"equal covers, equal starts: the later", {cut(1, 0, 60), cut(2, 0, 60)}, 2},
      {"no candidates", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto best = covering_most(parts, c.cuts);
    ASSERT_EQ(best.has_value(), c.winner.has_value()) << c.what;
    if (best) {
      EXPECT_EQ(best->id, cut_id(*c.winner)) << c.what;
    }
  }
  EXPECT_EQ(covering_most({}, std::vector{cut(1, 0, 100)}), std::nullopt);
}

TEST(SourceKind, FollowsTheBranchThenTheTokens) {
  const std::vector<Token> words{word(0, 0, 1), word(1, 1, 2), word(2, 2, 3)};
  const std::vector<Token> fillers{word(0, 0, 1, TokenKind::filler), word(1, 1, 2, TokenKind::filler)};
  std::vector<Token> mixed = words;
  mixed.push_back(word(3, 3, 4, TokenKind::filler));
  EXPECT_EQ(source_kind(CleanUpBranch::word, words), CutSourceKind::words);
  EXPECT_EQ(source_kind(CleanUpBranch::word, mixed), CutSourceKind::mixed);
  EXPECT_EQ(source_kind(CleanUpBranch::none, fillers), CutSourceKind::filler);
  EXPECT_EQ(source_kind(CleanUpBranch::none, {}), CutSourceKind::words);
  EXPECT_EQ(source_kind(CleanUpBranch::filler, words), CutSourceKind::filler);
  EXPECT_EQ(source_kind(CleanUpBranch::pause, words), CutSourceKind::pause);
  EXPECT_EQ(source_kind(CleanUpBranch::sound, words), CutSourceKind::sound);
}

TEST(Membership, ListingTiesAWordToItsActiveCut) {
  // Word 0 was cut at 100-200 and has since been re-aligned to 300-400.
  const Token moved = word(0, 300, 400);
  const Token both = word(1, 500, 600);
  const Token restored = word(2, 700, 800);
  const std::vector<CutSource> sources{
      source(1, 1, {{moved, span(100, 200)}}), source(2, 2, {{both, span(500, 600)}}),
      source(3, 3, {{both, span(480, 520)}}), source(4, 4, {{restored, span(700, 800)}}),  // cut 4 is no longer active
  };
  const auto members = decide({moved, both, restored},
                              {cut(1, 120, 180), cut(2, 550, 600), cut(3, 480, 520), cut(5, 700, 790)}, sources);
  EXPECT_EQ(members.at(moved.ref), cut_id(1));
  EXPECT_EQ(members.at(both.ref), cut_id(3)) << "the qualifying listing with the smaller start";
  EXPECT_EQ(members.at(restored.ref), cut_id(5)) << "judged by coverage instead";
}

TEST(Membership, CoverageCountsEveryCutOfARun) {
  const Token w = word(0, 100, 200);
  const Token p = pause(300, 400);
  const Token alone = word(1, 500, 600);
  // Cuts 1 and 2 are run 2; each covers half of w. Cut 3 covers 60 % of
  // the pause and cut 4 half of the last word.
  const std::vector<CutSource> sources{source(1, 2, {}), source(2, 2, {})};
  const auto members =
      decide({w, p, alone}, {cut(2, 150, 250), cut(1, 50, 150), cut(3, 340, 450), cut(4, 550, 650)}, sources);
  EXPECT_EQ(members.at(w.ref), cut_id(2));
  EXPECT_EQ(members.at(p.ref), cut_id(3));
  EXPECT_FALSE(members.contains(alone.ref));
}

TEST(Membership, ASoundBelongsOnlyWhenCoveredWhole) {
  const Token split = sound(100, 200);
  const Token short_of = sound(300, 400);
  const auto members = decide({split, short_of}, {cut(1, 100, 160), cut(2, 160, 250), cut(3, 250, 390)});
  EXPECT_EQ(members.at(split.ref), cut_id(1)) << "60 % beats 40 %";
  EXPECT_FALSE(members.contains(short_of.ref)) << "90 % in total";
}

TEST(Membership, AKeptWordIsJudgedAtItsRecordedRange) {
  // Run 1 (cut 1, 100-200) kept word 0, then aligned at 150-250; it now
  // lies at 150-250 and half under the cut. Word 1 was kept at 180-220 and
  // now lies at 100-200, all under the cut.
  const Token beside = word(0, 150, 250);
  const Token under = word(1, 100, 200);
  const std::vector<KeptSource> kept{KeptSource{
      {RecordedToken{beside.ref, frames(150), frames(250)}, RecordedToken{under.ref, frames(180), frames(220)}},
      cut_id(1)}};
  const std::vector<ActiveCut> cuts{cut(1, 100, 200)};
  const auto members = decide({beside, under}, cuts, {source(1, 1, {})}, kept);
  EXPECT_FALSE(members.contains(beside.ref));
  EXPECT_FALSE(members.contains(under.ref)) << "not claimed by overlap; at 180-220 only half is cut";

  // Recorded where the cut covers most of it, the word belongs to the run.
  const std::vector<KeptSource> inside{KeptSource{{RecordedToken{under.ref, frames(110), frames(190)}}, cut_id(1)}};
  EXPECT_EQ(decide({under}, cuts, {}, inside).at(under.ref), cut_id(1));

  const auto reads = membership_reads_with_kept(std::vector{beside, under, pause(0, 100)}, cuts, {}, kept);
  EXPECT_EQ(reads, (std::vector{span(150, 250), span(100, 200), span(150, 250), span(180, 220)}));
}

TEST(Membership, AKeptRecordCountsOnlyWhereItsRunReaches) {
  // Cut 1 at 100-200 with a 40-frame fade reaches 80-220.
  const Token w = word(0, 400, 500);
  const std::vector<ActiveCut> cuts{cut(1, 100, 200, 40)};
  const std::vector<KeptSource> near{KeptSource{{RecordedToken{w.ref, frames(215), frames(240)}}, cut_id(1)}};
  const std::vector<KeptSource> far{KeptSource{{RecordedToken{w.ref, frames(220), frames(240)}}, cut_id(1)}};
  const std::vector<KeptSource> unknown{KeptSource{{RecordedToken{w.ref, frames(215), frames(240)}}, cut_id(9)}};
  EXPECT_EQ(membership_reads_with_kept(std::vector{w}, cuts, {}, near), (std::vector{span(215, 240)}));
  EXPECT_TRUE(membership_reads_with_kept(std::vector{w}, cuts, {}, far).empty());
  EXPECT_TRUE(membership_reads_with_kept(std::vector{w}, cuts, {}, unknown).empty());
  EXPECT_TRUE(membership_reads_with_kept(std::vector{word(1, 0, 10)}, cuts, {}, near).empty())
      << "a record of a word no longer in the view";
}

TEST(Membership, NothingToDecideGivesNothing) {
  EXPECT_TRUE(decide({}, {cut(1, 0, 100)}).empty());
  EXPECT_TRUE(decide({word(0, 0, 100)}, {}).empty());
  EXPECT_TRUE(membership_reads_with_kept({}, std::vector{cut(1, 0, 100)}, {}, {}).empty());
  EXPECT_TRUE(membership_reads_with_kept(std::vector{word(0, 0, 100)}, {}, {}, {}).empty());
}

TEST(Membership, AMissingLevelEndsTheCallUntilItIsRead) {
  const std::vector<Token> tokens{word(0, 100, 200), word(1, 1100, 1200)};
  const std::vector<ActiveCut> cuts{cut(1, 100, 200)};
  FrameCache cache(FrameGrid{row_samples, 2000}, {std::nullopt, std::nullopt});
  auto first = membership_with_kept(tokens, tracks, cuts, {}, {}, cache);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), (MissingFrames{0, 1000}));

  const std::vector<std::vector<float>> sources{levels({{100, 0.5F}}), levels({})};
  cache.insert(first.error().start, first.error().end - first.error().start, sources);
  auto second = membership_with_kept(tokens, tracks, cuts, {}, {}, cache);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, (std::map<ViewRef, CutId>{{tokens[0].ref, cut_id(1)}}));
}

// Random cut sets over one view, sources and kept records, changed a few
// cuts at a time and now and then wholesale: after every change the state
// kept up to date holds what a whole decision gives.
TEST(MembershipState, KeptUpToDateItDecidesAsAWholeDecisionWould) {
  std::mt19937 random(7);
  const auto any = [&](std::uint64_t below) {
    return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random);
  };

  // Words on both tracks, a pause and a sound now and then; levels that rise
  // and fall so that measured parts differ from whole words.
  std::vector<Token> tokens;
  for (std::uint32_t i = 0; i < 60; ++i) {
    const std::uint64_t start = i * 16 + any(4);
    switch (any(8)) {
      case 0:
        tokens.push_back(pause(start, start + 10));
        break;
      case 1:
        tokens.push_back(sound(start, start + 12));
        break;
      default:
        tokens.push_back(word(i, start, start + 8 + any(14), any(4) == 0 ? TokenKind::filler : TokenKind::word,
                              any(2) == 0 ? track_a : track_b));
    }
  }
  std::vector<float> a;
  std::vector<float> b;
  for (std::uint64_t row = 0; row < 100; ++row) {
    a.insert(a.end(), row_samples, any(3) == 0 ? 0.0F : 0.5F);
    b.insert(b.end(), row_samples, any(3) == 0 ? 0.0F : 0.4F);
  }
  const FrameCache cache = filled(std::move(a), std::move(b));

  // Cuts 1-40 in eight runs; each source lists a token, and each run kept
  // words at ranges they no longer have.
  std::vector<CutSource> sources;
  std::vector<KeptSource> kept;
  for (std::uint8_t n = 1; n <= 40; ++n) {
    const std::uint8_t run = n > 8 ? static_cast<std::uint8_t>(1 + any(8)) : n;
    // Listed where it lies, or where it lay before it was aligned elsewhere.
    const Token& listed = tokens[any(tokens.size())];
    const std::uint64_t at = any(950);
    sources.push_back(
        source(n, run, {{listed, any(2) == 0 ? span(listed.start.value, listed.end.value) : span(at, at + 8)}}));
  }
  for (std::uint8_t run = 1; run <= 8; ++run) {
    // Recorded anywhere: the words have been aligned elsewhere since.
    KeptSource record{{}, cut_id(run)};
    for (int k = 0; k < 4; ++k) {
      const std::uint64_t at = any(950);
      record.tokens.push_back(RecordedToken{tokens[any(tokens.size())].ref, frames(at), frames(at + 2 + any(3))});
    }
    kept.push_back(std::move(record));
  }

  // Each cut owns one of 60 slots of 16 frames, so active cuts never
  // overlap; its extent and fade within the slot vary.
  std::map<std::uint8_t, ActiveCut> active;
  const auto place = [&](std::uint8_t n) {
    std::uint64_t slot = any(60);
    while (std::ranges::any_of(active, [&](const auto& entry) { return entry.second.start.value / 16 == slot; }))
      slot = (slot + 1) % 60;
    const std::uint64_t start = slot * 16 + any(6);
    active.insert_or_assign(n, cut(n, start, start + 2 + any(9), any(3) * 4));
  };

  MembershipState state(tokens, sources, kept);
  for (int step = 0; step < 300; ++step) {
    const auto n = static_cast<std::uint8_t>(1 + any(40));
    if (step % 97 == 96) {
      active.clear();
      for (std::uint8_t m = 1; m <= 40; ++m)
        if (any(2) == 0) place(m);
    } else if (active.contains(n) && any(2) == 0) {
      active.erase(n);
    } else {
      active.erase(n);
      place(n);
    }
    std::vector<ActiveCut> cuts;
    for (const auto& [_, c] : active) cuts.push_back(c);
    std::ranges::sort(cuts, {}, &ActiveCut::start);

    const std::vector<std::size_t> positions = state.install(tokens, cuts);
    auto runs = state.decide(tokens, positions, tracks, cache);
    ASSERT_TRUE(runs);
    state.settle(tokens, positions, *runs);
    auto whole = membership_with_kept(tokens, tracks, cuts, sources, kept, cache);
    ASSERT_TRUE(whole);
    ASSERT_EQ(state.members(), *whole) << "step " << step;
  }
}

TEST(MembershipState, ItsLayoutIsWhereTheTokensLieNotWhatTheySay) {
  const std::vector<Token> tokens{word(0, 100, 200), pause(200, 250)};
  const MembershipState state(tokens, {}, {});
  struct Case {
    const char* what;
    void (*change)(std::vector<Token>&);
    bool same;
  };
  const Case cases[] = {
      {"a corrected text", [](std::vector<Token>& t) { t[0].display_text = "fixed"; }, true},
      {"a moved end", [](std::vector<Token>& t) { t[0].end = frames(190); }, false},
      {"a filler now", [](std::vector<Token>& t) { t[0].kind = TokenKind::filler; }, true},
      {"a sound now", [](std::vector<Token>& t) { t[0].kind = TokenKind::sound; }, false},
      {"another track", [](std::vector<Token>& t) { t[0].track = track_b; }, false},
      {"a token fewer", [](std::vector<Token>& t) { t.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    std::vector<Token> changed = tokens;
    c.change(changed);
    EXPECT_EQ(state.same_layout(changed), c.same) << c.what;
  }
}

TEST(CarryRange, MovesARecordToTheSameWordInItsPlace) {
  struct Case {
    const char* what;
    const char* new_text;
    std::uint64_t new_start;
    std::uint64_t new_end;
    bool carried;
  };
  const Case cases[] = {
      {"same word, case and punctuation aside", "Hello,", 110, 210, true},
      {"another word", "yellow", 100, 200, false},
      {"overlapping exactly half", "hello", 150, 250, false},
      {"apart", "hello", 300, 400, false},
  };
  for (const Case& c : cases) {
    auto carried = carry_range("hello", frames(100), frames(200), frames(90), frames(205), c.new_text,
                               frames(c.new_start), frames(c.new_end));
    EXPECT_EQ(carried, c.carried ? std::optional(span(90, 205)) : std::nullopt) << c.what;
  }
}

}  // namespace
}  // namespace dravenil::core::transcript::membership
