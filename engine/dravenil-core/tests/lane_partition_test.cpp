#include "dravenil-core/transcript/lanes/lane_partition.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/lanes/lane_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravenil-testing/ids.h"
#include "named_ids.h"

namespace dravenil::core {

using namespace transcript::lanes;
namespace {

using test::id_ending;
using testing::ann;
using testing::bob;
using testing::track_a;
using testing::track_b;

const ParticipantId cat = id_ending<ParticipantId>(0xc);

enum class Who { ann, bob, cat, open, unclear };

Token said(std::uint64_t start, std::uint64_t end, Who who, std::string text = "word", const TrackId& track = track_a) {
  Token t;
  t.track = track;
  t.start = Frames{start};
  t.end = Frames{end};
  t.display_text = std::move(text);
  switch (who) {
    case Who::ann:
      t.speaker = {AttributionState::suggested, ann, {}, {}, {}};
      break;
    case Who::bob:
      t.speaker = {AttributionState::suggested, bob, {}, {}, {}};
      break;
    case Who::cat:
      t.speaker = {AttributionState::manual, cat, {}, {}, {}};
      break;
    case Who::open:
      t.speaker = {AttributionState::ambiguous, {}, {}, {}, {}};
      break;
    case Who::unclear:
      t.speaker = {AttributionState::unassigned, {}, {}, {}, {}};
      break;
  }
  return t;
}

Token as_inserted(Token t) {
  t.inserted = true;
  return t;
}

std::vector<std::optional<ParticipantId>> owner_list(const std::vector<Token>& tokens) {
  std::vector<std::optional<ParticipantId>> out;
  for (const transcript::lanes::OwnedToken& o : transcript::lanes::owners(tokens)) out.push_back(o.owner.participant);
  return out;
}

LaneSpan whole(std::uint64_t length) { return {Frames{0}, Frames{length}, Frames{0}, Frames{0}}; }

TEST(LaneOwners, OpenRunsTakeTheirNeighbours) {
  struct Case {
    const char* name;
    std::vector<Token> tokens;
    std::vector<std::optional<ParticipantId>> owners;
  };
  const std::vector<Case> cases{
      {"split at the last sentence end inside the run",
       {said(0, 10, Who::ann), said(10, 20, Who::open), said(20, 30, Who::open, "Thanks. "), said(30, 40, Who::open),
        said(40, 50, Who::bob)},
       {ann, ann, bob, bob, bob}},
      {"a sentence end on the run's first word does not split",
       {said(0, 10, Who::ann), said(10, 20, Who::open, "Right."), said(20, 30, Who::open), said(30, 40, Who::bob)},
       {ann, bob, bob, bob}},
      {"no sentence end: the later speaker",
       {said(0, 10, Who::ann), said(10, 20, Who::open), said(20, 30, Who::bob)},
       {ann, bob, bob}},
      {"at the track's end: the last known speaker",
       {said(0, 10, Who::ann), said(10, 20, Who::unclear), said(20, 30, Who::open)},
       {ann, std::nullopt, ann}},
      {"before any known speaker: the next one", {said(0, 10, Who::open), said(10, 20, Who::bob)}, {bob, bob}},
      {"an inserted word ends the run and owns nothing",
       {said(0, 10, Who::ann), said(10, 20, Who::open), as_inserted(said(20, 30, Who::bob)), said(30, 40, Who::bob)},
       {ann, ann, bob}},
      {"open with no one known at all: unclear", {said(0, 10, Who::open)}, {std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(owner_list(c.tokens), c.owners) << c.name;
}

TEST(LaneSpans, CutsBetweenOwnersAndMergesShortSpans) {
  const transcript::lanes::Owner a{ann};
  const transcript::lanes::Owner b{bob};
  struct Case {
    const char* name;
    std::vector<Token> tokens;
    std::vector<transcript::lanes::OwnedSpan> spans;
  };
  const Frames fade{10};
  const std::vector<Case> cases{
      {"one owner: one span without fades", {said(0, 100, Who::ann), said(200, 300, Who::ann)}, {{a, whole(1000)}}},
      {"boundary midway in the gap",
       {said(0, 100, Who::ann), said(300, 400, Who::bob)},
       {{a, {Frames{0}, Frames{200}, Frames{0}, fade}}, {b, {Frames{200}, Frames{1000}, fade, Frames{0}}}}},
      {"a short span is absorbed",
       {said(0, 100, Who::ann), said(100, 104, Who::bob), said(104, 200, Who::ann)},
       {{a, whole(1000)}}},
      {"a short first span takes the next owner", {said(0, 4, Who::ann), said(4, 200, Who::bob)}, {{b, whole(1000)}}},
      {"overlapping words: the boundary uses the reach",
       {said(0, 300, Who::ann), said(100, 150, Who::ann), said(200, 400, Who::bob)},
       {{a, {Frames{0}, Frames{250}, Frames{0}, fade}}, {b, {Frames{250}, Frames{1000}, fade, Frames{0}}}}},
  };
  for (const Case& c : cases) {
    const auto owned = transcript::lanes::owners(c.tokens);
    EXPECT_EQ(transcript::lanes::spans(owned, Frames{1000}, fade), c.spans) << c.name;
  }
  EXPECT_TRUE(transcript::lanes::spans({}, Frames{1000}, fade).empty());
}

TEST(LaneSpans, WhichTokenChangesMoveLanes) {
  const Token base = said(0, 10, Who::ann, "hello");
  auto with = [&](auto change) {
    Token t = base;
    change(t);
    return t;
  };
  Token pause;
  pause.kind = TokenKind::pause;
  struct Case {
    const char* name;
    std::optional<Token> before;
    std::optional<Token> after;
    bool moves;
  };
  const std::vector<Case> cases{
      {"nothing", std::nullopt, std::nullopt, false},
      {"a word appears", std::nullopt, base, true},
      {"a pause goes", pause, std::nullopt, false},
      {"unchanged", base, base, false},
      {"gains a full stop", base, with([](Token& t) { t.display_text = "hello."; }), true},
      {"text changes, sentence end kept", with([](Token& t) { t.display_text = "a. "; }),
       with([](Token& t) { t.display_text = "b."; }), false},
      {"a sentence end before a no-break space is kept", with([](Token& t) { t.display_text = "a.\xC2\xA0"; }),
       with([](Token& t) { t.display_text = "b."; }), false},
      {"Arabic question mark", base, with([](Token& t) { t.display_text = "\xD8\x9F"; }), true},
      {"other speaker", base, with([](Token& t) { t.speaker.participant = bob; }), true},
      {"becomes open", with([](Token& t) {
         t.speaker = {AttributionState::unassigned, {}, {}, {}, {}};
       }),
       with([](Token& t) {
         t.speaker = {AttributionState::no_evidence, {}, {}, {}, {}};
       }),
       true},
      {"moved end", base, with([](Token& t) { t.end = Frames{11}; }), true},
      {"other track", base, with([](Token& t) { t.track = track_b; }), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(transcript::lanes::moves_lanes(c.before ? &*c.before : nullptr, c.after ? &*c.after : nullptr), c.moves)
        << c.name;
}

LaneInputs inputs_of(std::vector<LaneInput> tracks, std::uint64_t length = 48000) {
  return LaneInputs{std::move(tracks), Frames{length}, 48000};
}

TEST(Partition, TrackLanesFollowTheirWords) {
  struct Case {
    const char* name;
    std::optional<ParticipantId> binding;
    std::vector<Token> tokens;
    std::vector<Lane> lanes;
  };
  const std::vector<Case> cases{
      {"no words: the binding's lane", cat, {}, {Lane{LaneId{cat, track_a}, {whole(48000)}}}},
      {"no words, unbound", std::nullopt, {}, {Lane{LaneId{std::nullopt, track_a}, {whole(48000)}}}},
      {"all one participant beats the binding",
       cat,
       {said(0, 100, Who::ann), said(200, 300, Who::ann)},
       {Lane{LaneId{ann, track_a}, {whole(48000)}}}},
      {"only unclear: the binding's lane",
       cat,
       {said(0, 100, Who::unclear)},
       {Lane{LaneId{cat, track_a}, {whole(48000)}}}},
      {"inserted words never make a lane",
       std::nullopt,
       {said(0, 100, Who::ann), as_inserted(said(20000, 30000, Who::bob))},
       {Lane{LaneId{ann, track_a}, {whole(48000)}}}},
      {"unclear lane last",
       std::nullopt,
       {said(0, 10000, Who::unclear), said(20000, 30000, Who::ann)},
       {Lane{LaneId{ann, track_a}, {{Frames{15000}, Frames{48000}, Frames{480}, Frames{0}}}},
        Lane{LaneId{std::nullopt, track_a}, {{Frames{0}, Frames{15000}, Frames{0}, Frames{480}}}}}},
  };
  for (const Case& c : cases) {
    const Partition p = Partition::of(c.tokens, inputs_of({{c.binding, track_a}}));
    ASSERT_EQ(p.lanes().size(), 1u) << c.name;
    EXPECT_EQ(p.lanes()[0].lanes, c.lanes) << c.name;
  }
}

TEST(Partition, IdFollowsTracksAndLanes) {
  const std::vector<Token> tokens{said(0, 100, Who::ann), said(20000, 30000, Who::bob),
                                  said(0, 100, Who::cat, "x", track_b)};
  const LaneInput a{std::nullopt, track_a};
  const LaneInput b{std::nullopt, track_b};
  const Partition p = Partition::of(tokens, inputs_of({a, b}));
  EXPECT_EQ(Partition::of(tokens, inputs_of({a, b})).id(), p.id());
  EXPECT_NE(Partition::of(tokens, inputs_of({b, a})).id(), p.id());
  EXPECT_NE(Partition::of(tokens, inputs_of({a})).id(), p.id());
  EXPECT_NE(Partition{}.id(), p.id());

  // A one-lane track's digest is its id and 0x00, whatever the length.
  const Partition short_b = Partition::of(tokens, inputs_of({b}, 1000));
  const Partition long_b = Partition::of(tokens, inputs_of({b}, 90000));
  EXPECT_EQ(short_b.digests(), long_b.digests());
  // A two-lane track's last span is hashed open-ended too.
  const Partition short_a = Partition::of(tokens, inputs_of({a}, 40000));
  const Partition long_a = Partition::of(tokens, inputs_of({a}, 90000));
  EXPECT_EQ(short_a.digests(), long_a.digests());
  EXPECT_NE(short_a.lanes(), long_a.lanes());
}

TEST(Partition, RefreshRecomputesOnlyWhatMoved) {
  const LaneInput a{std::nullopt, track_a};
  const LaneInput b{std::nullopt, track_b};
  const std::vector<Token> before{said(0, 100, Who::ann), said(0, 100, Who::cat, "x", track_b)};
  const Partition p = Partition::of(before, inputs_of({a, b}));
  EXPECT_FALSE(Partition::refreshed(p, before, inputs_of({a, b}), {}).has_value());

  // Track b changed speaker; only b is recomputed, a is copied even though
  // its tokens (deliberately) no longer match.
  const std::vector<Token> after{said(0, 100, Who::bob), said(0, 100, Who::ann, "x", track_b)};
  const auto refreshed = Partition::refreshed(p, after, inputs_of({a, b}), {track_b});
  ASSERT_TRUE(refreshed.has_value());
  EXPECT_EQ(refreshed->lanes()[0], p.lanes()[0]);
  EXPECT_EQ(refreshed->lanes()[1].lanes, (std::vector<Lane>{Lane{LaneId{ann, track_b}, {whole(48000)}}}));

  // A rebinding or a new length recomputes without being named.
  const LaneInput bound_a{cat, track_a};
  EXPECT_TRUE(Partition::refreshed(p, before, inputs_of({bound_a, b}), {}).has_value());
  const auto longer = Partition::refreshed(p, before, inputs_of({a, b}, 96000), {});
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(*longer, Partition::of(before, inputs_of({a, b}, 96000)));
}

}  // namespace
}  // namespace dravenil::core
