// Beginning a track's transcription and the job commands of the platform's
// recogniser: the checks of begin, its stored result and its answer to a
// repeated request id, storing words as the track's transcript, and ending
// and cancelling jobs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_session_fixture.h"
#include "db_fixture.h"
#include "dravenil-core/session_snapshot.h"
#include "dravenil-testing/ids.h"
#include "session_fixture.h"
#include "transcript/begin.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::TranscriptState;
using core::transcript::words::EngineWord;
using dravenil::test::request;
using transcript::BeginCommand;

class TranscriptionJobs : public CommandSession {
 protected:
  // Track "a": 300 frames at 100 Hz.
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
  }

  BeginCommand command(std::uint8_t n, bool keep_edits = true) const {
    return BeginCommand{"en-US", request(n), track, core::Engine::apple, false, keep_edits};
  }

  // The track's row of the latest snapshot.
  core::TranscriptSnapshot row() {
    auto snapshot = session->snapshot();
    EXPECT_TRUE(snapshot.has_value());
    for (const auto& entry : snapshot->transcripts) {
      if (entry.track_id == track) return entry;
    }
    ADD_FAILURE() << "no row for the track";
    return {};
  }

  core::TrackId track;
};

TEST_F(TranscriptionJobs, BeginRegistersTheJobAndClearsOverlaysUnlessTheyAreKept) {
  struct Case {
    bool keep_edits;
    std::int64_t edit_rows;
  };
  start();
  std::uint8_t n = 1;
  for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.keep_edits);
    const auto before = count("SELECT COUNT(*) FROM edits");
    auto begun = session->begin(command(n, c.keep_edits));
    ASSERT_TRUE(begun.has_value()) << begun.error().message();
    EXPECT_FALSE(begun->repeated);
    EXPECT_EQ(count("SELECT COUNT(*) FROM edits") - before, c.edit_rows);
    if (c.edit_rows) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM edits WHERE kind = 'clear_overlay' AND batch_id = '" +
                      request(n).to_string() + "'"),
                1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM requests WHERE kind = 'begin' AND result = '{\"job_id\":\"" +
                    begun->job.to_string() + "\"}'"),
              1);
    const auto shown = row();
    EXPECT_TRUE(std::holds_alternative<TranscriptState::Registered>(shown.state.value));
    EXPECT_EQ(shown.job, begun->job);
    ASSERT_TRUE(session->cancel_job(begun->job).has_value());
    ++n;
  }
}

TEST_F(TranscriptionJobs, ARepeatedRequestAnswersTheFirstJobAndRegistersNothing) {
  start();
  auto first = session->begin(command(1));
  ASSERT_TRUE(first.has_value());
  auto again = session->begin(command(1));
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_TRUE(again->repeated);
  EXPECT_EQ(again->job, first->job);
  EXPECT_EQ(count("SELECT COUNT(*) FROM requests WHERE kind = 'begin'"), 1);
  // Still the first job's registration: a second would have refused.
  EXPECT_EQ(row().job, first->job);
}

TEST_F(TranscriptionJobs, TheTrackIsBusyUntilItsJobEnds) {
  start();
  auto first = session->begin(command(1));
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(session->job_progress(first->job, 0.4F).has_value());
  EXPECT_EQ(session->begin(command(2)).error(), EngineError(EngineError::TranscriptionInProgress{track}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM requests"), 1);
  ASSERT_TRUE(session->cancel_job(first->job).has_value());
  auto second = session->begin(command(2));
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_NE(second->job, first->job);
  // A failed job frees the track as well.
  ASSERT_TRUE(session->fail_job(second->job, {core::TranscriptionFailureCode::assets_missing, 7}).has_value());
  EXPECT_TRUE(session->begin(command(3)).has_value());
}

TEST_F(TranscriptionJobs, BeginRefusesWhatItCannotTranscribe) {
  start();
  BeginCommand unknown = command(1);
  unknown.track = dravenil::test::id_ending<core::TrackId>(0xee);
  EXPECT_EQ(session->begin(unknown).error(), EngineError(EngineError::UnknownTrack{}));
  // Whisper without a model: the fixed value the engine interface replaces
  // with its own model-resolution error.
  BeginCommand whisper = command(2);
  whisper.engine = core::Engine::whisper;
  EXPECT_EQ(session->begin(whisper).error(),
            EngineError(EngineError::EngineUnavailable{core::Engine::apple,
                                                       core::EngineUnavailableCode::unsupported_on_this_mac}));
  BeginCommand nowhere = command(3);
  nowhere.locale = "";
  EXPECT_EQ(session->begin(nowhere).error(), EngineError(EngineError::InvalidRange{}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM requests"), 0);
  // An id a settings command used is another command's.
  ASSERT_TRUE(session->settings(request(4), {}).has_value());
  EXPECT_EQ(session->begin(command(4)).error(), EngineError(EngineError::RequestIdReused{request(4)}));
}

TEST_F(TranscriptionJobs, ASecondTrackMakesAnyTranscriptionOperationBlockBegin) {
  exec(open->db.conn(),
       "INSERT INTO transcription_operations (id, intent, state, add_files) "
       "VALUES ('00000000-0000-4000-8000-000000000001', '{}', '\"Prepared\"', 0)");
  start();
  // One track: the operation does not matter.
  auto begun = session->begin(command(1));
  ASSERT_TRUE(begun.has_value()) << begun.error().message();
  ASSERT_TRUE(session->cancel_job(begun->job).has_value());
}

TEST_F(TranscriptionJobs, WithTwoTracksAnOperationMakesTheSessionBusy) {
  add_track("b", speech(300, {{0, 100}}));
  exec(open->db.conn(),
       "INSERT INTO transcription_operations (id, intent, state, add_files) "
       "VALUES ('00000000-0000-4000-8000-000000000001', '{}', '\"Prepared\"', 0)");
  start();
  EXPECT_EQ(session->begin(command(1)).error(), EngineError(EngineError::SessionBusy{}));
}

TEST_F(TranscriptionJobs, PlatformWordsBecomeTheTracksTranscriptOnce) {
  start();
  auto begun = session->begin(command(1));
  ASSERT_TRUE(begun.has_value());
  auto audio = session->read_for_job(begun->job, track, 290, 20);
  ASSERT_TRUE(audio.has_value()) << audio.error().message();
  EXPECT_EQ(audio->size(), 20U);
  EXPECT_EQ(audio->back(), 0.0F);  // past the track's end
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Running>(row().state.value));
  EXPECT_EQ(session->read_for_job(begun->job, dravenil::test::id_ending<core::TrackId>(0xee), 0, 1).error(),
            EngineError(EngineError::UnknownTrack{}));

  const std::vector<EngineWord> words{{"Hello", 0.0, 0.5, 0.9F}, {"again", 1.5, 2.0, std::nullopt}};
  const auto revision = with_open([](Open& state) { return state.transcripts.revision.value; });
  auto stored = session->store_transcript(begun->job, "system", words);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Ready>(row().state.value));
  EXPECT_EQ(count("SELECT COUNT(*) FROM words w JOIN transcripts t ON w.transcript_id = t.id WHERE t.id = '" +
                  stored->transcript.to_string() + "' AND t.engine = 'apple' AND t.model = 'system'"),
            2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stored_jobs WHERE job_id = '" + begun->job.to_string() + "'"), 1);
  EXPECT_EQ(with_open([](Open& state) { return state.transcripts.revision.value; }), revision + 1);

  // Storing again answers the first transcript and writes nothing.
  auto again = session->store_transcript(begun->job, "system", words);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->transcript, stored->transcript);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 1);
  // The job has ended: its audio is gone and failing it changes nothing.
  EXPECT_EQ(session->read_for_job(begun->job, track, 0, 1).error(), EngineError(EngineError::JobEnded{begun->job}));
  EXPECT_TRUE(session->fail_job(begun->job, {}).has_value());
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Ready>(row().state.value));
}

TEST_F(TranscriptionJobs, RefusedWordsStoreNothingAndLeaveTheJobLive) {
  start();
  auto begun = session->begin(command(1));
  ASSERT_TRUE(begun.has_value());
  const std::vector<EngineWord> words{{"fine", 0.0, 0.5, std::nullopt}, {"late", 5.0, 5.5, std::nullopt}};
  auto stored = session->store_transcript(begun->job, std::nullopt, words);
  ASSERT_FALSE(stored.has_value());
  EXPECT_TRUE(stored.error().is<EngineError::InvalidWordList>());
  EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Registered>(row().state.value));
}

TEST_F(TranscriptionJobs, WhisperJobsAreEndedByTheEngineAlone) {
  start();
  BeginCommand whisper = command(1);
  whisper.engine = core::Engine::whisper;
  whisper.model = true;
  auto begun = session->begin(whisper);
  ASSERT_TRUE(begun.has_value()) << begun.error().message();
  EXPECT_EQ(session->fail_job(begun->job, {}).error(), EngineError(EngineError::UnknownJob{}));
  ASSERT_TRUE(session->cancel_job(begun->job).has_value());
  EXPECT_EQ(session->fail_job(begun->job, {}).error(), EngineError(EngineError::UnknownJob{}));
  EXPECT_TRUE(session->end_job_failed(begun->job, {}).has_value());
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Cancelled>(row().state.value));
  EXPECT_EQ(session->cancel_job(core::JobId::make()).error(), EngineError(EngineError::UnknownJob{}));
}

TEST_F(TranscriptionJobs, AfterReopeningARepeatedBeginShowsWhetherItsWordsWereStored) {
  // The ground's rate, stored as the project holds it, so the package opens.
  exec(open->db.conn(), "UPDATE session SET session_rate = 100 WHERE singleton = 1");
  start();
  auto stored_job = session->begin(command(1));
  ASSERT_TRUE(stored_job.has_value());
  const std::vector<EngineWord> words{{"Hello", 0.0, 0.5, std::nullopt}};
  ASSERT_TRUE(session->store_transcript(stored_job->job, std::nullopt, words).has_value());
  auto pending = session->begin(command(2));
  ASSERT_TRUE(pending.has_value());
  ASSERT_TRUE(session->close().has_value());
  session.reset();
  auto reopened = Session::open(package(), local_facts());
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message();
  session = reopened->session;

  struct Case {
    std::uint8_t request;
    core::JobId job;
    bool ready;
  };
  for (const Case& c : {Case{1, stored_job->job, true}, Case{2, pending->job, false}}) {
    auto again = session->begin(command(c.request));
    ASSERT_TRUE(again.has_value()) << again.error().message();
    EXPECT_TRUE(again->repeated);
    EXPECT_EQ(again->job, c.job);
    for (const auto& entry : again->snapshot.transcripts) {
      if (entry.track_id != track) continue;
      EXPECT_EQ(entry.job, c.job);
      EXPECT_EQ(std::holds_alternative<TranscriptState::Ready>(entry.state.value), c.ready);
      EXPECT_EQ(std::holds_alternative<TranscriptState::None>(entry.state.value), !c.ready);
    }
  }
}

TEST_F(TranscriptionJobs, AFailedCommitRegistersAndStoresNothing) {
  start();
  const auto refuse = [&](std::string_view table) {
    with_open([&](Open& state) {
      exec(state.db.conn(), "CREATE TRIGGER refuse BEFORE INSERT ON " + std::string(table) +
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
  };
  const auto allow = [&] { with_open([](Open& state) { exec(state.db.conn(), "DROP TRIGGER refuse"); }); };

  refuse("requests");
  auto refused = session->begin(command(1, false));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<EngineError::IoError>());
  // Still the stored transcript of the ground, with no job registered.
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Ready>(row().state.value));
  EXPECT_EQ(row().job, std::nullopt);
  EXPECT_EQ(with_open([](Open& state) { return state.history.rows().size(); }), 0U);
  allow();
  auto begun = session->begin(command(1, false));
  ASSERT_TRUE(begun.has_value()) << begun.error().message();

  refuse("stored_jobs");
  const std::vector<EngineWord> words{{"Hello", 0.0, 0.5, std::nullopt}};
  auto unstored = session->store_transcript(begun->job, std::nullopt, words);
  ASSERT_FALSE(unstored.has_value());
  EXPECT_TRUE(unstored.error().is<EngineError::IoError>());
  EXPECT_EQ(with_open([&](Open& state) { return state.transcripts.transcripts.at(track).id; }), transcript);
  EXPECT_TRUE(std::holds_alternative<TranscriptState::Registered>(row().state.value));
  allow();
  EXPECT_TRUE(session->store_transcript(begun->job, std::nullopt, words).has_value());
}

TEST(BeginResultJson, ReadsTheObjectAndTheOneElementList) {
  const std::string id = "0f0e0d0c-0b0a-4908-8706-050403020100";
  const auto expected = transcript::begin::BeginResult{*core::JobId::parse(id)};
  EXPECT_EQ(core::json::to_text(expected), "{\"job_id\":\"" + id + "\"}");
  for (const std::string& text : {"{\"job_id\":\"" + id + "\",\"other\":1}", "[\"" + id + "\"]"}) {
    auto read = core::json::from_text<transcript::begin::BeginResult>(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, expected);
  }
  for (const std::string& text : {std::string("{}"), std::string("[]"), std::string("{\"job_id\":\"nope\"}"),
                                  "[\"" + id + "\",\"" + id + "\"]"}) {
    EXPECT_FALSE(core::json::from_text<transcript::begin::BeginResult>(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace dravenil::session::testing
