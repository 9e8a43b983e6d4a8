// The speaker detection commands of an open session: a detection from begin
// to publication, what publication binds, names and retires, and the refusals
// that leave the project as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "command_session_fixture.h"
#include "db/participants.h"
#include "dravenil-core/speaker_job.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/speakers/commands.h"
#include "dravenil-testing/ids.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::ParticipantId;
using core::SpeakerJobOutcome;
using core::SpeakerJobState;
using core::transcript::speakers::ParticipantRow;
using dravenil::test::request;

constexpr std::uint8_t kSlot1 = 1U << 1;
constexpr std::uint8_t kSlot3 = 1U << 3;

const SpeakerJobState kQueued{SpeakerJobState::Queued{}};
const SpeakerJobState kPublished{SpeakerJobState::Ended{{SpeakerJobOutcome::Published{}}}};

ParticipantId pid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "10000000-0000-4000-8000-0000000000%02x", n & 0xff);
  return *ParticipantId::parse(text);
}

class SpeakerCommands : public CommandSession {
 protected:
  // Track "a" of 300 frames at 100 Hz: 300 cells of 10 ms, words at [0, 50)
  // and [150, 200).
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
  }

  void add_participant(const ParticipantRow& row) {
    ASSERT_TRUE(db::participants::upsert_participant(open->db.conn(), row).has_value());
    open->participants.push_back(row);
  }

  // Slot 3 speaks over the first word, slot 1 over the second.
  static std::vector<std::uint8_t> two_voices() {
    std::vector<std::uint8_t> cells(300, 0);
    std::fill(cells.begin(), cells.begin() + 50, kSlot3);
    std::fill(cells.begin() + 150, cells.begin() + 200, kSlot1);
    return cells;
  }

  speakers::SpeakerBeginOutcome begin(std::uint8_t id) {
    auto begun = session->begin_speaker_detection(request(id), track);
    EXPECT_TRUE(begun.has_value()) << begun.error().message();
    return begun ? std::move(*begun) : speakers::SpeakerBeginOutcome{};
  }

  void feed(const core::JobId& job, const std::vector<std::uint8_t>& cells) {
    auto appended = session->append_speaker_activity(job, 0, cells);
    ASSERT_TRUE(appended.has_value()) << appended.error().message();
  }

  // Begins, feeds `cells` and publishes under requests `id` and `id + 1`.
  speakers::SpeakerPublishOutcome detect(std::uint8_t id, const std::vector<std::uint8_t>& cells) {
    const auto begun = begin(id);
    if (!begun.reuse) feed(begun.job_id, cells);
    auto published = session->publish_speakers(begun.job_id, request(id + 1));
    EXPECT_TRUE(published.has_value()) << published.error().message();
    return published ? std::move(*published) : speakers::SpeakerPublishOutcome{};
  }

  std::optional<SpeakerJobState> shown(const core::SessionSnapshot& snapshot) {
    const auto found = std::ranges::find(snapshot.speaker_jobs, track, &core::SpeakerJob::track_id);
    if (found == snapshot.speaker_jobs.end()) return std::nullopt;
    return found->state;
  }

  std::optional<ParticipantRow> participant(const ParticipantId& id) {
    return with_open([&](Open& state) -> std::optional<ParticipantRow> {
      const auto found = std::ranges::find(state.participants, id, &ParticipantRow::id);
      if (found == state.participants.end()) return std::nullopt;
      return *found;
    });
  }
  std::optional<ParticipantRow> named(const std::string& name) {
    return with_open([&](Open& state) -> std::optional<ParticipantRow> {
      const auto found = std::ranges::find(state.participants, name, &ParticipantRow::name);
      if (found == state.participants.end()) return std::nullopt;
      return *found;
    });
  }
  std::optional<core::SpeakerRunId> current_run() {
    return with_open([&](Open& state) -> std::optional<core::SpeakerRunId> {
      const auto found = state.speakers.current.find(track);
      if (found == state.speakers.current.end()) return std::nullopt;
      return found->second;
    });
  }
  std::optional<ParticipantId> track_participant() {
    return with_open([&](Open& state) { return state.tracks.find(track)->row.participant; });
  }

  core::TrackId track;
};

TEST_F(SpeakerCommands, ADetectionIsReadFedAndPublishedAsTheTracksRun) {
  // Five live names, among them the detected names 1 and 2: the new speakers
  // are numbered 3 and 4 and coloured by how many names are in use.
  const std::vector<std::string> names{"Ann", "Bo", "Cy", "Speaker 1", "Speaker 2"};
  for (int i = 0; i < 5; ++i) add_participant(ParticipantRow{names[i], "red", pid(0xb0 + i), false});
  start();

  const auto begun = begin(1);
  EXPECT_FALSE(begun.reuse);
  EXPECT_EQ(shown(begun.snapshot), kQueued);
  const core::JobId job = begun.job_id;

  auto source = session->speaker_job_source(job);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(*source, (speakers::SpeakerJobSource{track, 300, 300, kGridRate}));
  auto samples = session->read_for_speaker_job(job, 40, 20);
  ASSERT_TRUE(samples.has_value()) << samples.error().message();
  std::vector<float> expected(20, 0.0F);
  std::fill(expected.begin(), expected.begin() + 10, 0.5F);
  EXPECT_EQ(*samples, expected);

  const auto cells = two_voices();
  ASSERT_TRUE(session->append_speaker_activity(job, 0, std::span(cells).first(100)).has_value());
  EXPECT_FLOAT_EQ(*session->speaker_progress(job), 100.0F / 300.0F);
  EXPECT_EQ(session->publish_speakers(job, request(2)).error(), EngineError{EngineError::IncompleteActivity{}});
  ASSERT_TRUE(session->append_speaker_activity(job, 100, std::span(cells).subspan(100)).has_value());

  auto published = session->publish_speakers(job, request(2));
  ASSERT_TRUE(published.has_value()) << published.error().message();
  EXPECT_FALSE(published->replaced_import_participant);
  EXPECT_EQ(shown(published->snapshot), kPublished);
  EXPECT_EQ(published->revision, published->snapshot.transcript_revision);
  EXPECT_EQ(current_run(), published->run_id);
  // Slot 3 speaks first.
  ASSERT_EQ(published->bound.size(), 2U);
  EXPECT_EQ(published->bound[0].slot, 3);
  EXPECT_EQ(published->bound[1].slot, 1);
  EXPECT_EQ(participant(published->bound[0].participant),
            (ParticipantRow{"Speaker 3", "slot:6", published->bound[0].participant, false}));
  EXPECT_EQ(participant(published->bound[1].participant),
            (ParticipantRow{"Speaker 4", "slot:7", published->bound[1].participant, false}));
  EXPECT_EQ(count("SELECT count(*) FROM speaker_runs"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_activity"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_bindings"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM tracks WHERE current_speaker_run IS NOT NULL"), 1);
  // Each word goes to the speaker heard over it.
  EXPECT_EQ(word_speakers(), (std::vector<std::optional<ParticipantId>>{published->bound[0].participant,
                                                                        published->bound[1].participant}));

  // The same request answers the stored result, although the job has ended.
  auto again = session->publish_speakers(job, request(2));
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->run_id, published->run_id);
  EXPECT_EQ(again->bound, published->bound);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_runs"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM participants"), 7);
}

TEST_F(SpeakerCommands, BeginChecksTheTrackAndAnswersARepeatedRequestWithTheFirstJob) {
  start();
  EXPECT_EQ(session->begin_speaker_detection(request(1), core::TrackId::from_content_hash(hash_of_text("zz"))).error(),
            EngineError{EngineError::UnknownTrack{}});
  const auto first = begin(2);
  const auto again = begin(2);
  EXPECT_EQ(again.job_id, first.job_id);
  EXPECT_EQ(session->begin_speaker_detection(request(3), track).error(),
            EngineError{EngineError::SpeakerDetectionInProgress{track}});
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 1);
  // Once the first job ended, the track can be detected again; the snapshot
  // shows only the latest job.
  ASSERT_TRUE(session->cancel_speaker_detection(first.job_id).has_value());
  const auto second = begin(3);
  EXPECT_NE(second.job_id, first.job_id);
  EXPECT_EQ(std::ranges::count(second.snapshot.speaker_jobs, track, &core::SpeakerJob::track_id), 1);
  EXPECT_EQ(shown(second.snapshot), kQueued);
}

TEST_F(SpeakerCommands, ATrackWhoseAudioChangedIsStaleAndTheJobFails) {
  start();
  const auto begun = begin(1);
  feed(begun.job_id, two_voices());
  with_open([&](Open& state) { state.tracks.find(track)->row.decoded->frames = core::Frames{301}; });
  EXPECT_EQ(session->publish_speakers(begun.job_id, request(2)).error(), EngineError{EngineError::StaleSource{}});
  EXPECT_EQ(
      shown(session->core().snapshot_now()),
      (SpeakerJobState{SpeakerJobState::Ended{{SpeakerJobOutcome::Failed{core::SpeakerFailureCode::stale_source}}}}));
  EXPECT_EQ(count("SELECT count(*) FROM speaker_runs"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'speaker_publish'"), 0);
}

TEST_F(SpeakerCommands, TheFirstRunReplacesTheImportsParticipantAndALaterOneReusesTheRun) {
  // Named like the track and held by it alone: the import made it up.
  add_participant(ParticipantRow{"a", "blue", pid(0xa1), false});
  open->tracks[0].row.participant = pid(0xa1);
  start();

  const auto first = detect(1, two_voices());
  EXPECT_TRUE(first.replaced_import_participant);
  EXPECT_EQ(participant(pid(0xa1))->retired, true);
  EXPECT_EQ(track_participant(), std::nullopt);
  EXPECT_EQ(count("SELECT count(*) FROM tracks WHERE participant IS NOT NULL"), 0);
  // The retired name is free again.
  EXPECT_EQ(named("Speaker 1")->id, first.bound[0].participant);

  // The same audio again: the stored run answers without new activity.
  const auto second = detect(3, {});
  EXPECT_FALSE(second.replaced_import_participant);
  EXPECT_EQ(second.run_id, first.run_id);
  EXPECT_EQ(second.bound, first.bound);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_runs"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_bindings"), 2);
}

TEST_F(SpeakerCommands, ANewRunRetiresTheUnclaimedSpeakersOfThePreviousOne) {
  start();
  const auto first = detect(1, two_voices());
  // The audio changes length: a new key, so a new run. Only slot 3 speaks now.
  with_open([&](Open& state) { state.tracks.find(track)->row.decoded->frames = core::Frames{299}; });
  std::vector<std::uint8_t> one_voice(299, 0);
  std::fill(one_voice.begin(), one_voice.begin() + 50, kSlot3);
  const auto second = detect(3, one_voice);
  EXPECT_NE(second.run_id, first.run_id);
  ASSERT_EQ(second.bound.size(), 1U);
  // Both speakers of the first run were detected names that nothing else
  // claims: they retire, and their names are free for the new run.
  EXPECT_TRUE(participant(first.bound[0].participant)->retired);
  EXPECT_TRUE(participant(first.bound[1].participant)->retired);
  EXPECT_EQ(participant(second.bound[0].participant)->name, "Speaker 1");
  // The first run's bindings are pruned; the run itself is kept.
  EXPECT_EQ(count("SELECT count(*) FROM speaker_runs"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_bindings"), 1);
  EXPECT_EQ(current_run(), second.run_id);
}

TEST_F(SpeakerCommands, JobControlsRefuseWhatDoesNotFit) {
  start();
  const auto begun = begin(1);
  const core::JobId job = begun.job_id;
  const std::vector<std::uint8_t> cells(4097, 0);
  const EngineError invalid = EngineError::InvalidRange{};
  EXPECT_EQ(session->append_speaker_activity(job, 1, std::span(cells).first(10)).error(), invalid);
  EXPECT_EQ(session->append_speaker_activity(job, 0, std::span(cells).first(301)).error(), invalid);
  EXPECT_EQ(session->fail_speaker_detection(job, core::SpeakerFailureCode::stale_source).error(), invalid);
  ASSERT_TRUE(session->fail_speaker_detection(job, core::SpeakerFailureCode::engine_error).has_value());
  EXPECT_EQ(session->speaker_job_source(job).error(), EngineError{EngineError::JobEnded{job}});
  EXPECT_EQ(session->read_for_speaker_job(job, 0, 10).error(), EngineError{EngineError::JobEnded{job}});
  EXPECT_EQ(session->publish_speakers(job, request(2)).error(), EngineError{EngineError::JobEnded{job}});
  EXPECT_EQ(session->speaker_progress(core::JobId::make()).error(), EngineError{EngineError::UnknownJob{}});
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'speaker_publish'"), 0);
}

TEST_F(SpeakerCommands, ATrackWithoutATranscriptGetsItsRunButNoSpeakers) {
  open->transcripts.transcripts.erase(track);
  start();
  const auto published = detect(1, two_voices());
  EXPECT_TRUE(published.bound.empty());
  EXPECT_EQ(current_run(), published.run_id);
  EXPECT_EQ(count("SELECT count(*) FROM speaker_bindings"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM participants"), 0);
}

}  // namespace
}  // namespace dravenil::session::testing
