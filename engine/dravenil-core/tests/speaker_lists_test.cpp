#include "dravenil-core/transcript/speakers/speaker_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "dravenil-testing/ids.h"
#include "frame_values.h"
#include "named_ids.h"

namespace dravenil::core {

using namespace transcript::speakers;
namespace {

using test::id_ending;
using testing::frame_span;
using testing::slot;

const ContentHash kHash = ContentHash::of_bytes(std::span<const std::uint8_t>{});

SpeakerRunKey key(std::uint64_t frames = 48000) {
  return SpeakerRunKey::current(kHash, 1, 48000, frames, false, false);
}

RunRecord run_record(std::uint8_t run, std::uint8_t track, std::int64_t created_at, const SpeakerRunKey& k = key()) {
  return RunRecord{StoredRun::of_key(id_ending<SpeakerRunId>(run), id_ending<TrackId>(track), k, created_at), {}};
}

StoredRuns runs_of(std::vector<RunRecord> records) {
  StoredRuns runs;
  for (auto& r : records) runs.emplace(r.run.id, std::move(r));
  return runs;
}

TEST(Subtract, CutsEachPairAroundTheSpan) {
  struct Case {
    FrameSpan pair;
    FrameSpan cut;
    std::vector<FrameSpan> pieces;
  };
  const std::vector<Case> cases{
      {frame_span(10, 20), frame_span(5, 25), {}},                                         // covered entirely
      {frame_span(10, 20), frame_span(10, 20), {}},                                        // exactly
      {frame_span(10, 20), frame_span(14, 16), {frame_span(10, 14), frame_span(16, 20)}},  // inside
      {frame_span(10, 20), frame_span(20, 30), {frame_span(10, 20)}},                      // touches the end
      {frame_span(10, 20), frame_span(0, 10), {frame_span(10, 20)}},                       // touches the start
      {frame_span(10, 20), frame_span(15, 30), {frame_span(10, 15)}},
      {frame_span(10, 20), frame_span(0, 12), {frame_span(12, 20)}},
      {frame_span(10, 20), frame_span(30, 40), {frame_span(10, 20)}},  // apart
  };
  for (const auto& c : cases) {
    const std::vector<FrameSpan> pairs{c.pair};
    EXPECT_EQ(subtract(pairs, c.cut), c.pieces) << c.cut.from.value << "-" << c.cut.to.value;
  }
  const std::vector<FrameSpan> two{frame_span(0, 10), frame_span(20, 30)};
  EXPECT_EQ(subtract(two, frame_span(5, 25)), (std::vector<FrameSpan>{frame_span(0, 5), frame_span(25, 30)}));
}

TEST(LaterSpans, AreTheFollowingSpeakersOfTheSameTrack) {
  const auto a = id_ending<TrackId>(1);
  const auto b = id_ending<TrackId>(2);
  const std::vector<Speaker> speakers{{a, Frames{0}, Frames{10}, std::nullopt},
                                      {b, Frames{5}, Frames{6}, std::nullopt},
                                      {a, Frames{3}, Frames{4}, std::nullopt},
                                      {a, Frames{1}, Frames{2}, std::nullopt}};
  EXPECT_EQ(later_spans(speakers, 0), (std::vector<FrameSpan>{frame_span(3, 4), frame_span(1, 2)}));
  EXPECT_EQ(later_spans(speakers, 1), std::vector<FrameSpan>{});
  EXPECT_EQ(later_spans(speakers, 3), std::vector<FrameSpan>{});
  EXPECT_EQ(later_spans(speakers, 9), std::vector<FrameSpan>{});
}

TEST(SpeakerOf, KeepsOnlyAssignments) {
  const auto track = id_ending<TrackId>(1);
  const auto who = id_ending<ParticipantId>(7);
  const std::vector<ViewOverlay> overlays{
      {CorrectPayload{{}, track, Frames{0}, Frames{5}, "a", "b", std::nullopt}, EditId{1}},
      {AssignSpeakerPayload{{}, track, Frames{5}, Frames{9}, who}, EditId{2}},
      {AssignSpeakerPayload{{}, track, Frames{9}, Frames{12}, std::nullopt}, EditId{3}}};
  EXPECT_EQ(Speaker::of(overlays),
            (std::vector<Speaker>{{track, Frames{5}, Frames{9}, who}, {track, Frames{9}, Frames{12}, std::nullopt}}));
}

TEST(Binder, OffersLiveNamesNotExcluded) {
  const std::vector<ParticipantRow> rows{{"Ann", "blue", id_ending<ParticipantId>(1), false},
                                         {"Bo", "red", id_ending<ParticipantId>(2), true},
                                         {"Cy", "red", id_ending<ParticipantId>(3), false},
                                         {"Di", "red", id_ending<ParticipantId>(4), false}};
  const std::vector<ParticipantId> excluded{id_ending<ParticipantId>(3)};
  EXPECT_EQ(Binder::make(rows, excluded).names, (std::vector<std::string>{"Ann", "Di"}));
  EXPECT_EQ(Binder::make(rows, {}).names, (std::vector<std::string>{"Ann", "Cy", "Di"}));
}

TEST(Prunable, DropsUnusedBindingsOfTheTracksOtherRuns) {
  const auto track = id_ending<TrackId>(1);
  const auto runs = runs_of({run_record(1, 1, 10), run_record(2, 1, 20), run_record(3, 2, 30)});
  const auto current = id_ending<SpeakerRunId>(2);
  const std::vector<BindingRow> bindings{
      {id_ending<SpeakerRunId>(1), slot(0), id_ending<ParticipantId>(1)},
      {id_ending<SpeakerRunId>(2), slot(0), id_ending<ParticipantId>(1)},  // the current run
      {id_ending<SpeakerRunId>(3), slot(0), std::nullopt},                 // another track's
      {id_ending<SpeakerRunId>(1), slot(1), std::nullopt},
      {id_ending<SpeakerRunId>(1), slot(2), id_ending<ParticipantId>(2)},  // still in use
  };
  const std::set<RunSlot> in_use{{id_ending<SpeakerRunId>(1), slot(2)}};
  EXPECT_EQ(prunable(runs, track, current, bindings, in_use),
            (std::vector<RunSlot>{{id_ending<SpeakerRunId>(1), slot(0)}, {id_ending<SpeakerRunId>(1), slot(1)}}));
  // Without a current run every run of the track may go.
  EXPECT_EQ(prunable(runs, track, std::nullopt, bindings, in_use).size(), 3U);
}

TEST(NewestMatchingRun, IsTheLatestRunOfTheTrackWithTheSameFacts) {
  const auto runs =
      runs_of({run_record(1, 1, 10), run_record(2, 1, 30), run_record(3, 1, 40, key(96000)), run_record(4, 2, 50)});
  EXPECT_EQ(newest_matching_run(runs, id_ending<TrackId>(1), key()), id_ending<SpeakerRunId>(2));
  EXPECT_EQ(newest_matching_run(runs, id_ending<TrackId>(1), key(96000)), id_ending<SpeakerRunId>(3));
  EXPECT_EQ(newest_matching_run(runs, id_ending<TrackId>(3), key()), std::nullopt);
  auto other_profile = key();
  other_profile.profile = "older";
  EXPECT_EQ(newest_matching_run(runs, id_ending<TrackId>(1), other_profile), std::nullopt);
}

TEST(TrackReassignments, GiveEveryTrackToTheTarget) {
  const std::vector<TrackId> tracks{id_ending<TrackId>(2), id_ending<TrackId>(1)};
  const auto target = id_ending<ParticipantId>(9);
  EXPECT_EQ(track_reassignments(tracks, target),
            (std::vector<std::pair<TrackId, std::optional<ParticipantId>>>{{id_ending<TrackId>(2), target},
                                                                           {id_ending<TrackId>(1), target}}));
}

}  // namespace
}  // namespace dravenil::core
