#include "transcript/ref_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/transcript/view/token_index.h"

namespace dravenil::session::transcript::refs {
namespace {

using core::EngineError;
using core::Frames;
using core::Revision;
using core::Token;
using core::ViewRef;
using core::transcript::view::TokenIndex;

const core::TranscriptId kTranscript = *core::TranscriptId::parse("30000000-0000-4000-8000-000000000001");

ViewRef word(std::uint32_t index) { return core::TokenRef::engine(kTranscript, index); }

Token token(const ViewRef& ref, std::uint64_t start, std::uint64_t end, std::string text = "w") {
  Token t;
  t.ref = ref;
  t.start = Frames{start};
  t.end = Frames{end};
  t.text = text;
  t.display_text = std::move(text);
  return t;
}

// Words A (0..10) and B (10..20).
std::vector<Token> base() { return {token(word(0), 0, 10, "a"), token(word(1), 10, 20, "b")}; }

TokenIndex index_at(std::uint64_t revision, std::vector<Token> tokens) {
  return TokenIndex::make(Revision{revision}, std::move(tokens));
}

// Publishes `tokens` as the next revision after `previous`, recording `changed`
// and `removed` as the view's changes would report them.
TokenIndex publish(RefRing& ring, const TokenIndex& previous, std::vector<Token> tokens, std::vector<Token> changed,
                   std::vector<ViewRef> removed = {}) {
  const Revision next{previous.revision().value + 1};
  ring.record(previous, core::transcript::view::Changes{std::move(changed), std::move(removed), next, false});
  return index_at(next.value, std::move(tokens));
}

TEST(RefRing, CurrentRevisionResolvesByPresence) {
  RefRing ring;
  const TokenIndex current = index_at(3, base());
  EXPECT_EQ(ring.resolve(current, Revision{3}, word(0)), false);
  EXPECT_EQ(ring.resolve(current, Revision{3}, word(7)), std::unexpected(EngineError(EngineError::UnknownToken{})));
  EXPECT_EQ(ring.resolve(current, Revision{4}, word(0)), std::unexpected(EngineError(EngineError::InvalidRange{})));
}

TEST(RefRing, OrdinaryPublicationChangesOnlyWhatItTouched) {
  RefRing ring;
  const TokenIndex first = index_at(0, base());
  // A is re-timed; B is reported but identical, so it counts as untouched.
  std::vector<Token> now{token(word(0), 2, 10, "a"), token(word(1), 10, 20, "b")};
  const TokenIndex second = publish(ring, first, now, now);
  EXPECT_EQ(ring.resolve(second, Revision{0}, word(0)), true);
  EXPECT_EQ(ring.resolve(second, Revision{0}, word(1)), false);

  // A second publication that leaves both alone keeps B unchanged across both.
  const TokenIndex third = publish(ring, second, now, {});
  EXPECT_EQ(ring.resolve(third, Revision{0}, word(1)), false);
  EXPECT_EQ(ring.resolve(third, Revision{1}, word(0)), false);
  EXPECT_EQ(ring.resolve(third, Revision{0}, word(0)), true);
}

TEST(RefRing, EachTokenFieldCountsAsAChange) {
  struct Case {
    const char* what;
    Token changed;
  };
  Token cut = token(word(0), 0, 10, "a");
  cut.cut = *core::CutId::parse("20000000-0000-4000-8000-000000000001");
  Token shown = token(word(0), 0, 10, "a");
  shown.display_text = "a.";
  Token filler = token(word(0), 0, 10, "a");
  filler.kind = core::TokenKind::filler;
  const Case cases[] = {{"end", token(word(0), 0, 11, "a")},
                        {"text", token(word(0), 0, 10, "x")},
                        {"cut", cut},
                        {"display text", shown},
                        {"kind", filler}};
  for (const auto& c : cases) {
    RefRing ring;
    const TokenIndex first = index_at(0, base());
    const TokenIndex second = publish(ring, first, {c.changed, base()[1]}, {c.changed});
    EXPECT_EQ(ring.resolve(second, Revision{0}, word(0)), true) << c.what;
  }
}

TEST(RefRing, RemovedReferenceIsChangedNotUnknown) {
  RefRing ring;
  const TokenIndex first = index_at(0, base());
  const TokenIndex second = publish(ring, first, {base()[0]}, {}, {word(1)});
  EXPECT_EQ(ring.resolve(second, Revision{0}, word(1)), true);
  // Read at the current revision, the gone reference is simply unknown.
  EXPECT_EQ(ring.resolve(second, Revision{1}, word(1)), std::unexpected(EngineError(EngineError::UnknownToken{})));
}

TEST(RefRing, ReplacementChangesEveryEarlierReference) {
  RefRing ring;
  ring.record_replacement(Revision{1});
  const TokenIndex current = index_at(1, base());
  EXPECT_EQ(ring.resolve(current, Revision{0}, word(0)), true);
  EXPECT_EQ(ring.resolve(current, Revision{0}, word(1)), true);
  EXPECT_EQ(ring.resolve(current, Revision{1}, word(1)), false);
}

TEST(RefRing, ForgottenRevisionsResolveAsChanged) {
  RefRing ring;
  TokenIndex current = index_at(0, base());
  for (int i = 0; i < 65; ++i) current = publish(ring, current, base(), {});
  EXPECT_EQ(ring.steps().size(), RefRing::capacity);
  EXPECT_EQ(ring.steps().front()->revision, Revision{2});
  // Revision 0 lies before the oldest step kept: nothing vouches for B.
  EXPECT_EQ(ring.resolve(current, Revision{0}, word(1)), true);
  // Revision 1 is still covered by the 64 steps kept.
  EXPECT_EQ(ring.resolve(current, Revision{1}, word(1)), false);
}

TEST(RefRing, CopyKeepsTheStepsItWasTakenWith) {
  // A published view holds a copy; later records must not show through it,
  // also once the ring is full and starts dropping its oldest steps.
  RefRing ring;
  TokenIndex current = index_at(0, base());
  for (std::size_t i = 0; i < RefRing::capacity; ++i) current = publish(ring, current, base(), {});
  const RefRing taken = ring;
  const TokenIndex then = current;
  std::vector<Token> moved{token(word(0), 2, 10, "a"), base()[1]};
  current = publish(ring, current, moved, {moved[0]});

  ASSERT_EQ(taken.steps().size(), RefRing::capacity);
  EXPECT_EQ(taken.steps().front()->revision, Revision{1});
  EXPECT_EQ(taken.steps().back()->revision, then.revision());
  EXPECT_EQ(taken.resolve(then, Revision{0}, word(0)), false);
  EXPECT_EQ(ring.steps().front()->revision, Revision{2});
  EXPECT_EQ(ring.resolve(current, Revision{1}, word(0)), true);
  EXPECT_NE(taken, ring);
}

TEST(RefRing, FreshSessionCannotVouchForOlderRevisions) {
  // After an open the ring is empty while the view may already be at revision 2.
  RefRing ring;
  const TokenIndex current = index_at(2, base());
  EXPECT_EQ(ring.resolve(current, Revision{1}, word(0)), true);
  EXPECT_EQ(ring.resolve(current, Revision{2}, word(0)), false);
}

TEST(RefReaders, ResolveTheSelectionAgainstTheCurrentIndex) {
  // Revision 1 re-timed A and removed B; C (index 2) is new and untouched.
  RefRing ring;
  const TokenIndex first = index_at(0, base());
  std::vector<Token> now{token(word(0), 2, 10, "a"), token(word(2), 20, 30, "c")};
  const TokenIndex current = publish(ring, first, now, {now[0], now[1]}, {word(1)});

  EXPECT_EQ(resolve_ref(ring, current, Revision{1}, word(0)), now[0]);
  EXPECT_EQ(resolve_ref(ring, current, Revision{0}, word(0)).error(), EngineError(EngineError::StaleToken{}));
  EXPECT_EQ(resolve_ref(ring, current, Revision{0}, word(1)).error(), EngineError(EngineError::StaleToken{}));
  EXPECT_EQ(resolve_ref(ring, current, Revision{1}, word(1)).error(), EngineError(EngineError::UnknownToken{}));
  EXPECT_EQ(resolve_ref(ring, current, Revision{2}, word(0)).error(), EngineError(EngineError::InvalidRange{}));

  // Read at revision 0: A changed but is there, B is gone, repeats are dropped.
  const std::vector<ViewRef> selection{word(1), word(0), word(1), word(0)};
  EXPECT_EQ(resolve_all(ring, current, Revision{0}, selection), (Resolved{{word(0)}, {word(0)}, {word(1)}}));
  EXPECT_EQ(resolve_all(ring, current, Revision{1}, std::vector<ViewRef>{word(2), word(0)}),
            (Resolved{{word(2), word(0)}, {}, {}}));
  EXPECT_EQ(resolve_all(ring, current, Revision{1}, std::vector<ViewRef>{word(0), word(1)}).error(),
            EngineError(EngineError::UnknownToken{}));
  EXPECT_EQ(resolve_all(ring, current, Revision{2}, selection).error(), EngineError(EngineError::InvalidRange{}));

  // Only what still holds and nothing touched is kept; failures are left out.
  EXPECT_EQ(unchanged_since(ring, current, Revision{1}, std::vector<ViewRef>{word(2), word(1), word(0)}),
            (std::vector<ViewRef>{word(2), word(0)}));
  EXPECT_EQ(unchanged_since(ring, current, Revision{0}, std::vector<ViewRef>{word(2), word(1), word(0)}),
            std::vector<ViewRef>{});
  EXPECT_EQ(unchanged_since(ring, current, Revision{5}, std::vector<ViewRef>{word(2)}), std::vector<ViewRef>{});
}

}  // namespace
}  // namespace dravenil::session::transcript::refs
