// Moving a merged or deleted participant's assigned words.

#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "participant_ids.h"
#include "participants/repoint.h"
#include "track_rows.h"

namespace dravenil::session::testing {
namespace {

using core::Frames;
using core::ParticipantId;

const core::TrackId kTrack = imported_row("one", 1).id;
const core::TrackId kOtherTrack = imported_row("two", 1).id;

// Seconds at 1000 frames a second, to read the cases easily.
Frames at(double seconds) { return Frames{static_cast<std::uint64_t>(seconds * 1000)}; }

core::ViewOverlay assign(const core::TrackId& track, double from, double to, std::optional<ParticipantId> who,
                         std::uint64_t edit) {
  return core::ViewOverlay{core::AssignSpeakerPayload{{}, track, at(from), at(to), who}, core::EditId{edit}};
}

core::Token token(const core::TrackId& track, double from, double to, core::TokenKind kind = core::TokenKind::word) {
  core::Token t;
  t.track = track;
  t.kind = kind;
  t.start = at(from);
  t.end = at(to);
  return t;
}

struct Span {
  double from;
  double to;
  bool operator==(const Span&) const = default;
};

std::vector<Span> spans_of(const std::vector<core::NewEdit>& edits, const std::optional<ParticipantId>& target) {
  std::vector<Span> spans;
  for (const auto& edit : edits) {
    const auto* payload = std::get_if<core::EditPayload>(&edit.value);
    const auto* assigned = payload ? payload->get_if<core::AssignSpeakerPayload>() : nullptr;
    EXPECT_NE(assigned, nullptr);
    if (!assigned) continue;
    EXPECT_EQ(assigned->participant, target);
    EXPECT_EQ(assigned->track_id, kTrack);
    spans.push_back({assigned->start.value / 1000.0, assigned->end.value / 1000.0});
  }
  return spans;
}

TEST(Repointed, LeavesLaterAssignmentsAloneButKeepsSplitWordsWhole) {
  const std::vector<core::ViewOverlay> overlays{assign(kTrack, 10, 20, kA, 1), assign(kTrack, 14, 16, kB, 2)};
  const std::vector<core::Token> tokens{token(kTrack, 13.5, 14.5),  // half in A's piece, half in B's: taken whole
                                        token(kTrack, 15.2, 16.4),  // mostly B's
                                        token(kTrack, 15.9, 16.2, core::TokenKind::pause),  // pauses are never taken
                                        token(kOtherTrack, 13.9, 14.9)};                    // another track
  EXPECT_EQ(spans_of(participants::repoint::repointed(overlays, tokens, kA, kC), kC),
            (std::vector<Span>{{10, 14.5}, {16, 20}}));
}

TEST(Repointed, FollowsOverlayOrderAndMovesToNobodyWhenDeleting) {
  const std::vector<core::ViewOverlay> overlays{assign(kTrack, 30, 40, kA, 1), assign(kTrack, 0, 5, kB, 2),
                                                assign(kTrack, 0, 10, kA, 3), assign(kOtherTrack, 30, 35, kB, 4)};
  // The later assignment to B on another track does not cut A's first span.
  EXPECT_EQ(spans_of(participants::repoint::repointed(overlays, {}, kA, std::nullopt), std::nullopt),
            (std::vector<Span>{{30, 40}, {0, 10}}));
  EXPECT_TRUE(participants::repoint::repointed(overlays, {}, kC, kA).empty());
}

TEST(Repointed, AnAssignmentCoveredByLaterOnesLeavesNothing) {
  const std::vector<core::ViewOverlay> overlays{assign(kTrack, 10, 20, kA, 1), assign(kTrack, 5, 25, kB, 2)};
  const std::vector<core::Token> tokens{token(kTrack, 12, 13)};
  EXPECT_TRUE(participants::repoint::repointed(overlays, tokens, kA, kC).empty());
}

}  // namespace
}  // namespace dravenil::session::testing
