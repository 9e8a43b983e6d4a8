// Carry-forward of cut and kept sources onto a track's new transcript.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravenil-testing/ids.h"
#include "transcript/carry.h"

namespace dravenil::session::transcript::carry {
namespace {

using core::Frames;
using core::FrameSpan;
using core::TokenRef;
using core::ViewRef;
using dravenil::test::id_ending;

core::StoredTranscript transcript(std::uint8_t n, std::vector<core::Word> words) {
  return core::StoredTranscript{id_ending<core::TranscriptId>(n),
                                id_ending<core::TrackId>(1),
                                core::Engine::apple,
                                *core::Locale::make("en-US"),
                                std::nullopt,
                                std::move(words),
                                std::nullopt,
                                0};
}

core::Word word(std::string text, std::uint64_t start, std::uint64_t end) {
  return core::Word{std::move(text), Frames{start}, Frames{end}, std::nullopt, false};
}

ViewRef engine(const core::StoredTranscript& t, std::uint32_t index) { return TokenRef::engine(t.id, index); }

CutSource source(std::uint8_t cut, std::uint8_t run, std::vector<ViewRef> refs, std::vector<std::string> texts) {
  CutSource made;
  made.refs = std::move(refs);
  for (std::size_t i = 0; i < made.refs.size(); ++i) made.ranges.push_back({Frames{100}, Frames{200}});
  made.texts = std::move(texts);
  made.cut_id = id_ending<core::CutId>(cut);
  made.run_id = id_ending<core::CutId>(run);
  return made;
}

TEST(CarryForward, FindsTheNewWordThatSaysTheSameAtTheSameTime) {
  const auto old = transcript(1, {word("Hello", 100, 200)});
  struct Case {
    const char* name;
    core::Word fresh;
    bool carried;
  };
  const Case cases[] = {
      {"another letter case, 90 % shared", word("hello", 110, 200), true},
      {"another lexical form", word("yellow", 100, 200), false},
      {"overlapping less than half the shorter", word("hello", 160, 300), false},
      {"punctuation only", word("...", 100, 200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto next = transcript(2, {c.fresh});
    const std::vector<CutSource> sources{source(1, 1, {engine(old, 0)}, {"Hello"})};
    const auto carried = carry_forward(sources, &old, next, {old.id});
    ASSERT_EQ(carried.size(), 1U);
    // The old word's text no longer resolves once its transcript is replaced,
    // so the source changes either way.
    EXPECT_TRUE(carried[0].changed);
    EXPECT_EQ(carried[0].source.refs.size(), c.carried ? 2U : 1U);
    EXPECT_EQ(carried[0].source.refs.front(), engine(old, 0));
    if (c.carried) {
      EXPECT_EQ(carried[0].source.refs.back(), engine(next, 0));
      EXPECT_EQ(carried[0].source.texts, std::vector<std::string>{c.fresh.text});
      EXPECT_EQ(carried[0].source.ranges.back(), (FrameSpan{Frames{100}, Frames{200}}));
    }
  }
}

TEST(CarryForward, AFirstTranscriptChangesNothing) {
  const auto next = transcript(2, {word("hello", 100, 200)});
  const std::vector<CutSource> sources{source(1, 1, {ViewRef{core::PauseRef{Frames{0}, Frames{10}}}}, {""})};
  const auto carried = carry_forward(sources, nullptr, next, {});
  ASSERT_EQ(carried.size(), 1U);
  EXPECT_FALSE(carried[0].changed);
  EXPECT_EQ(carried[0].source, sources[0]);
  const std::vector<KeptSource> kept{KeptSource{{{engine(next, 0), Frames{1}, Frames{2}}}, sources[0].run_id}};
  EXPECT_EQ(carry_kept(kept, nullptr, next), kept);
}

TEST(CarryForward, SourcesOfOneRunShareTheFirstSourcesMatches) {
  const auto old = transcript(1, {word("one", 100, 200), word("two", 300, 400)});
  const auto next = transcript(2, {word("one", 100, 200), word("two", 300, 400)});
  const auto other = transcript(3, {word("elsewhere", 0, 50)});
  const std::vector<CutSource> sources{
      source(1, 1, {engine(old, 0)}, {"one"}),
      // Names another track's word, which keeps its text.
      source(2, 1, {engine(old, 1), engine(other, 0)}, {"two", "elsewhere"}),
  };
  const auto carried = carry_forward(sources, &old, next, {old.id, other.id});
  ASSERT_EQ(carried.size(), 2U);
  for (const auto& entry : carried) {
    EXPECT_TRUE(entry.changed);
    EXPECT_EQ(entry.source.refs.back(), engine(next, 0));
  }
  EXPECT_EQ(carried[1].source.texts, (std::vector<std::string>{"elsewhere", "one"}));
}

TEST(CarryKept, AddsTheNewWordOnceHoweverOftenItIsCarried) {
  const auto old = transcript(1, {word("kept", 100, 200)});
  const auto next = transcript(2, {word("Kept", 100, 190)});
  const std::vector<KeptSource> kept{
      KeptSource{{{engine(old, 0), Frames{120}, Frames{180}}}, id_ending<core::CutId>(1)}};
  const auto once = carry_kept(kept, &old, next);
  ASSERT_EQ(once.size(), 1U);
  ASSERT_EQ(once[0].tokens.size(), 2U);
  EXPECT_EQ(once[0].tokens[1].ref, engine(next, 0));
  EXPECT_EQ(carry_kept(once, &old, next), once);
}

}  // namespace
}  // namespace dravenil::session::transcript::carry
