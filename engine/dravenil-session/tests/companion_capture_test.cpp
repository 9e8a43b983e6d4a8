#include <gtest/gtest.h>

#include <vector>

#include "companions/capture.h"
#include "companions/sources.h"
#include "dravenil-core/chapter_plan.h"
#include "dravenil-core/edit_projection.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-testing/ids.h"
#include "new_open_fixture.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using dravenil::test::request;

core::Frames at(std::uint64_t n) { return core::Frames{n}; }

class CompanionCapture : public testing::NewOpen {
 protected:
  void record(std::uint8_t id, std::vector<core::NewEdit> edits) {
    auto recorded = open->history.record_batch(request(id), std::move(edits));
    ASSERT_TRUE(recorded.has_value()) << recorded.error().message();
  }
  core::ExportSnapshot capture() {
    const auto projection = open->history.project(open->tracks.session_len());
    return companions::capture(*open, projection.playlist, core::SampleRate{48000});
  }
};

TEST_F(CompanionCapture, TakesTheProgrammeChaptersSpeakersAndDirectionsOfTheMoment) {
  open->rate = core::SampleRate{48000};
  open->tracks.push_back(Track{testing::imported_row("Ann", 1440000), {core::TrackState::Ready{}}, nullptr, {}});
  open->tracks.push_back(Track{testing::imported_row("Bob", 1440000), {core::TrackState::Ready{}}, nullptr, {}});
  const core::TrackId ann = open->tracks[0].id();
  const core::TrackId bob = open->tracks[1].id();
  using core::ChapterAddPayload;
  using core::ChapterAnchor;
  record(1, {core::NewEdit{core::EditPayload{ChapterAddPayload{{}, ChapterAnchor::head(), "One"}}},
             core::NewEdit{core::EditPayload{ChapterAddPayload{{}, ChapterAnchor::word(ann, at(960000)), "Two"}}}});
  // Ten seconds cut before the second chapter's word.
  record(2, {core::NewEdit{core::NewEdit::CutEdit{core::Cut{at(480000), at(960000), at(0)}}}});
  const core::ParticipantId host = dravenil::test::id_ending<core::ParticipantId>(1);
  open->participants.push_back({"Host", "#112233", host, true});
  open->transcripts.transcripts.emplace(bob, core::StoredTranscript{core::TranscriptId::make(),
                                                                    bob,
                                                                    core::Engine::apple,
                                                                    *core::Locale::make("ar-EG"),
                                                                    std::nullopt,
                                                                    {},
                                                                    std::nullopt,
                                                                    7});

  const core::ExportSnapshot snapshot = capture();
  EXPECT_EQ(snapshot.timeline->output_length(), at(960000));
  ASSERT_EQ(snapshot.chapters.size(), 2u);
  EXPECT_EQ(snapshot.chapters[1].title, "Two");
  EXPECT_EQ(snapshot.chapters[1].out_time, at(480000));
  const core::ChapterPlan plan =
      core::chapter_plan(snapshot.chapters, snapshot.timeline->output_length(), snapshot.rate);
  ASSERT_EQ(plan.marks.size(), 2u);
  EXPECT_EQ(plan.marks[1].start_ms, 10000u);
  EXPECT_EQ(plan.marks[1].end_ms, 20000u);
  // Retired participants keep their names: a past export may still name them.
  EXPECT_EQ(snapshot.participant_names.at(host), "Host");
  EXPECT_EQ(snapshot.directions.at(bob), core::TextDirection::right_to_left);
  EXPECT_FALSE(snapshot.directions.contains(ann));
  EXPECT_EQ(snapshot.basis, (core::PlanBasis{open->history.cursor_seq(), open->transcripts.published->revision()}));
  EXPECT_EQ(snapshot.index, open->transcripts.published);
  EXPECT_EQ(snapshot.sources, companions::sources(*open));
  EXPECT_EQ(snapshot.rate, core::SampleRate{48000});

  // Later changes leave the capture as it was.
  ASSERT_TRUE(open->history.undo().has_value());
  open->participants[0].name = "Guest";
  EXPECT_EQ(snapshot.chapters[1].out_time, at(480000));
  EXPECT_EQ(snapshot.participant_names.at(host), "Host");
  EXPECT_NE(capture().sources, snapshot.sources);
}

}  // namespace
}  // namespace dravenil::session
