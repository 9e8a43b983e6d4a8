// The forced-alignment commands of an open session: a job from begin to its
// stored pass, the refusals of begin, screening and storing, and how failures
// and stale sources end a job.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_session_fixture.h"
#include "db/transcripts.h"
#include "dravenil-core/alignment_job.h"
#include "dravenil-core/alignment_words.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/alignment_commands.h"
#include "dravenil-testing/ids.h"

namespace dravenil::session::testing {
namespace {

using core::AlignmentOutcome;
using core::EngineError;
using dravenil::test::request;

constexpr std::string_view kAligner = "omniasr-ctc-300m-pal4/ctc-viterbi-1";
const core::AlignmentKind kWhole{core::AlignmentKind::Whole{}};

core::AlignmentKind window(std::uint64_t from, std::uint64_t to) {
  return {core::AlignmentKind::Window{core::Frames{from}, core::Frames{to}}};
}

// Where the aligner found the two words of track "a": where they were heard.
const std::vector<core::RawWord> kFound{{0, 0.0, 0.5, 0}, {1, 1.5, 2.0, 0}};

class AlignmentCommands : public CommandSession {
 protected:
  // Track "a" at 100 Hz: 300 frames, words "hello" at [0, 50) and "there" at
  // [150, 200) of an apple transcript.
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
    // Words the aligner can spell, stored as a transcript must be for its
    // passes to refer to it.
    auto& stored = open->transcripts.transcripts.at(track);
    stored.words[0].text = "hello";
    stored.words[1].text = "there";
    start();
    with_open([&](Open& state) {
      ASSERT_TRUE(
          db::transcripts::replace_transcript(state.db.conn(), state.transcripts.transcripts.at(track), 0).has_value());
    });
  }

  core::JobId begin(std::uint8_t id, const core::AlignmentKind& kind = kWhole) {
    auto begun = session->begin_alignment(request(id), track, kind, kAligner);
    EXPECT_TRUE(begun.has_value()) << begun.error().message();
    return begun.value_or(core::JobId{});
  }

  std::int64_t passes() { return count("SELECT count(*) FROM alignment_passes"); }

  core::TrackId track;
};

TEST_F(AlignmentCommands, AWholeTrackJobIsReadAndStoredAsAPass) {
  const core::JobId job = begin(1);
  EXPECT_EQ(begin(1), job);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'alignment_begin'"), 1);

  auto words = session->alignment_words(job);
  ASSERT_TRUE(words.has_value()) << words.error().message();
  EXPECT_EQ(words->blank, 0);
  EXPECT_EQ(words->separator, 4);
  ASSERT_EQ(words->anchors.size(), 2U);
  EXPECT_EQ(words->anchors[1].index, 1U);
  EXPECT_EQ(words->anchors[1].text, "there");
  EXPECT_DOUBLE_EQ(words->anchors[1].start_s, 1.5);
  EXPECT_DOUBLE_EQ(words->anchors[1].end_s, 2.0);

  EXPECT_EQ(*session->alignment_job_source(job), (transcript::AlignmentJobSource{track, 0, 300, kGridRate}));
  EXPECT_EQ(*session->alignment_progress(job), 0.0F);
  // Reading the second half first reports the whole range read; a later
  // read of the first half keeps it.
  auto samples = session->read_for_alignment_job(job, 150, 150);
  ASSERT_TRUE(samples.has_value()) << samples.error().message();
  EXPECT_EQ(samples->size(), 150U);
  EXPECT_EQ((*samples)[0], 0.5F);
  EXPECT_EQ(*session->alignment_progress(job), 1.0F);
  ASSERT_TRUE(session->read_for_alignment_job(job, 0, 150).has_value());
  EXPECT_EQ(*session->alignment_progress(job), 1.0F);
  EXPECT_EQ(session->read_for_alignment_job(job, 0, 301).error(), EngineError{EngineError::InvalidRange{}});

  const std::vector<transcript::ScreenWord> candidates{{0, 0.0, 0.5}, {1, 1.5, 2.0}};
  EXPECT_EQ(*session->screen_alignment(job, candidates), (std::vector<bool>{true, true}));

  auto stored = session->store_alignment(job, request(2), core::ComputeUnits::cpu_only, kFound);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(*stored, AlignmentOutcome{AlignmentOutcome::Stored{}});
  EXPECT_EQ(passes(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM aligned_words"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM alignment_passes WHERE profile = 'omniasr-ctc-300m-pal4/ctc-viterbi-1' "
                  "AND compute_units = 'cpu_only' AND kind = 'whole'"),
            1);
  // A repeated store answers the stored outcome; the job has ended.
  EXPECT_EQ(*session->store_alignment(job, request(2), core::ComputeUnits::cpu_only, kFound), *stored);
  EXPECT_EQ(session->alignment_progress(job).error(), EngineError{EngineError::JobEnded{job}});
  EXPECT_EQ(passes(), 1);

  // A second whole-track pass replaces the first.
  const core::JobId again = begin(3);
  ASSERT_TRUE(session->alignment_words(again).has_value());
  ASSERT_TRUE(session->store_alignment(again, request(4), core::ComputeUnits::cpu_and_gpu, kFound).has_value());
  EXPECT_EQ(passes(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM alignment_passes WHERE compute_units = 'cpu_and_gpu'"), 1);
}

TEST_F(AlignmentCommands, BeginRefusesWhatCannotBeAligned) {
  const auto begin_with = [&](std::uint8_t id, const core::TrackId& which, const core::AlignmentKind& kind,
                              std::string_view profile) {
    return session->begin_alignment(request(id), which, kind, profile);
  };
  EXPECT_EQ(begin_with(1, track, kWhole, "omniasr-ctc-300m-pal4/ctc-viterbi-1+late-3s").error(),
            EngineError{EngineError::UnknownProfile{}});
  EXPECT_EQ(begin_with(2, core::TrackId::from_content_hash(hash_of_text("zz")), kWhole, kAligner).error(),
            EngineError{EngineError::UnknownTrack{}});
  EXPECT_EQ(begin_with(3, track, window(100, 100), kAligner).error(), EngineError{EngineError::InvalidRange{}});
  begin(4);
  EXPECT_EQ(begin_with(5, track, kWhole, kAligner).error(), EngineError{EngineError::AlignmentInProgress{track}});
  // A window beside a running whole-track job is accepted.
  const core::JobId windowed = begin(6, window(100, 200));
  EXPECT_EQ(*session->alignment_job_source(windowed), (transcript::AlignmentJobSource{track, 100, 200, kGridRate}));
  EXPECT_EQ(session->read_for_alignment_job(windowed, 150, 51).error(), EngineError{EngineError::InvalidRange{}});
  // Only the window's word is handed out.
  ASSERT_EQ(session->alignment_words(windowed)->anchors.size(), 1U);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'alignment_begin'"), 2);
}

TEST_F(AlignmentCommands, ScreeningAndStoringNeedTheWordsFirst) {
  const core::JobId job = begin(1);
  const std::vector<transcript::ScreenWord> candidates{{1, 1.5, 2.0}, {0, 0.0, 0.5}};
  EXPECT_EQ(session->screen_alignment(job, candidates).error(),
            EngineError(EngineError::InvalidWordList{0, core::WordListCode::count_mismatch}));
  EXPECT_EQ(session->store_alignment(job, request(2), core::ComputeUnits::cpu_only, kFound).error(),
            EngineError{EngineError::InvalidRange{}});
  ASSERT_TRUE(session->alignment_words(job).has_value());
  EXPECT_EQ(session->screen_alignment(job, candidates).error(),
            EngineError(EngineError::InvalidWordList{0, core::WordListCode::invalid_index}));
  EXPECT_EQ(passes(), 0);
}

TEST_F(AlignmentCommands, AReplacedTranscriptMakesTheJobStaleAndNothingIsWritten) {
  const core::JobId job = begin(1);
  ASSERT_TRUE(session->alignment_words(job).has_value());
  with_open([&](Open& state) { state.transcripts.transcripts.at(track).id = core::TranscriptId::make(); });
  EXPECT_EQ(*session->store_alignment(job, request(2), core::ComputeUnits::cpu_only, kFound),
            AlignmentOutcome{AlignmentOutcome::StaleSource{}});
  EXPECT_EQ(passes(), 0);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'alignment_store'"), 0);
  EXPECT_EQ(session->alignment_progress(job).error(), EngineError{EngineError::JobEnded{job}});
}

TEST_F(AlignmentCommands, FailuresEndJobsAndOnlyAWholeTracksIsStored) {
  const core::JobId whole = begin(1);
  ASSERT_TRUE(session->fail_alignment(whole, core::AlignmentFailure::model_unavailable).has_value());
  EXPECT_EQ(count("SELECT count(*) FROM alignment_passes WHERE outcome = 'model_unavailable' AND retried = 0"), 1);
  // The same failure again for the same source is a retry.
  const core::JobId again = begin(2);
  ASSERT_TRUE(session->fail_alignment(again, core::AlignmentFailure::model_unavailable).has_value());
  EXPECT_EQ(count("SELECT count(*) FROM alignment_passes WHERE retried = 1"), 1);

  const core::JobId windowed = begin(3, window(0, 100));
  ASSERT_TRUE(session->fail_alignment(windowed, core::AlignmentFailure::engine_error).has_value());
  EXPECT_EQ(passes(), 2);
  // A late failure of an ended job is taken quietly; a cancelled one answers so.
  EXPECT_TRUE(session->fail_alignment(windowed, core::AlignmentFailure::engine_error).has_value());
  const core::JobId cancelled = begin(4);
  ASSERT_TRUE(session->cancel_alignment(cancelled).has_value());
  ASSERT_TRUE(session->cancel_alignment(cancelled).has_value());
  EXPECT_EQ(session->fail_alignment(cancelled, core::AlignmentFailure::engine_error).error(),
            EngineError{EngineError::Cancelled{}});
  EXPECT_EQ(session->cancel_alignment(core::JobId::make()).error(), EngineError{EngineError::UnknownJob{}});
}

TEST_F(AlignmentCommands, PendingWindowsAreAskedAtTheViewsRevision) {
  const core::Revision now = session->snapshot()->transcript_revision;
  const core::ViewRef there = core::TokenRef::engine(transcript, 1);
  EXPECT_EQ(session->pending_alignment(core::Revision{now.value + 1}, std::nullopt).error(),
            EngineError{EngineError::InvalidRange{}});
  EXPECT_EQ(session->pending_alignment(core::Revision{now.value + 1}, std::vector<core::ViewRef>{there}).error(),
            EngineError{EngineError::InvalidRange{}});

  // Without a whole-track pass no word waits, for the background or for a
  // selection; a reference the view does not hold is left out quietly.
  const core::ViewRef unknown = core::TokenRef::engine(core::TranscriptId::make(), 0);
  for (const auto& refs : {std::optional<std::vector<core::ViewRef>>{},
                           std::optional<std::vector<core::ViewRef>>{std::vector<core::ViewRef>{there, unknown}}}) {
    const auto windows = session->pending_alignment(now, refs);
    ASSERT_TRUE(windows.has_value()) << windows.error().message();
    EXPECT_TRUE(windows->empty());
  }
}

TEST_F(AlignmentCommands, PendingWindowsOfAClosingSessionAreRefused) {
  const core::Revision now = session->snapshot()->transcript_revision;
  core().closing.store(true);
  EXPECT_EQ(session->pending_alignment(now, std::nullopt).error(), EngineError{EngineError::UnknownSession{}});
  core().closing.store(false);
}

}  // namespace
}  // namespace dravenil::session::testing
