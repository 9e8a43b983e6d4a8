// The transcript overlay commands of an open session: each records one edit
// as the batch of its request id and the published view shows it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-core/transcript/view/orphan.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "transcript/shared.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::Frames;
using dravenil::test::request;
using transcript::InsertCommand;

// Track "a" of 300 frames at 100 Hz (a grid frame per frame, so an inserted
// word is at least 6 frames): "word0" [0, 50), "word1" [150, 200).
class OverlayCommands : public CommandSession {
 protected:
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
  }

  core::Revision revision() const { return session->core().shared().epoch()->tokens->revision(); }

  // The published token holding `ref`, if any.
  std::optional<core::Token> token(const core::ViewRef& ref) const {
    const auto view = session->core().shared().epoch();
    const core::Token* found = view->tokens->get(ref);
    return found ? std::optional<core::Token>(*found) : std::nullopt;
  }

  core::TokenRef word(std::uint32_t index) const { return core::TokenRef::engine(transcript, index); }

  InsertCommand insert_after(std::uint8_t req, std::optional<core::TokenRef> after,
                             std::optional<transcript::FrameRange> range = std::nullopt) const {
    return InsertCommand{request(req), revision(), track, after, "new", range, std::nullopt};
  }

  core::TrackId track;
};

TEST_F(OverlayCommands, CorrectionShowsAndRepeatsOnce) {
  start();
  auto corrected = session->correct(request(1), revision(), word(0), "  Hello \t world ");
  ASSERT_TRUE(corrected.has_value()) << corrected.error().message();
  const auto shown = token(word(0));
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->corrected);
  EXPECT_EQ(shown->own_text(), "Hello world");

  const auto again = session->correct(request(1), core::Revision{0}, word(1), "other");
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->edit_id, corrected->edit_id);
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 0);

  // A corrected word corrected again shows the later text.
  ASSERT_TRUE(session->correct(request(2), revision(), word(0), "Goodbye").has_value());
  EXPECT_EQ(token(word(0))->own_text(), "Goodbye");

  // The id of a correction is no other overlay command's.
  auto reused = session->delete_inserted(request(1), revision(), core::TokenRef::inserted(corrected->edit_id));
  ASSERT_FALSE(reused.has_value());
  EXPECT_EQ(reused.error(), EngineError(EngineError::RequestIdReused{request(1)}));
}

TEST_F(OverlayCommands, CorrectionRefusals) {
  start();
  const core::Revision now = revision();
  struct Case {
    core::Revision revision;
    core::TokenRef ref;
    std::string text;
    EngineError error;
  };
  const std::vector<Case> cases{
      {core::Revision{now.value + 1}, word(0), "x", EngineError::InvalidRange{}},
      {now, word(7), "x", EngineError::UnknownToken{}},
      {now, word(0), " \t ", EngineError::InvalidCorrection{}},
      {now, word(0), "a\vb", EngineError::InvalidCorrection{}},
      {now, word(0), "a\u202Eb", EngineError::InvalidCorrection{}},
      {now, word(0), std::string(1001, 'a'), EngineError::InvalidCorrection{}},
  };
  std::uint8_t req = 10;
  for (const Case& c : cases) {
    auto answer = session->correct(request(req++), c.revision, c.ref, c.text);
    ASSERT_FALSE(answer.has_value()) << c.text;
    EXPECT_EQ(answer.error(), c.error) << c.text;
  }
  EXPECT_TRUE(session->correct(request(1), now, word(0), std::string(1000, 'a')).has_value());

  // The word changed at the next revision: a command read before it is stale.
  auto stale = session->correct(request(2), now, word(0), "late");
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), EngineError(EngineError::StaleToken{}));
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 1);
}

TEST_F(OverlayCommands, InsertedWordRanges) {
  start();
  struct Case {
    std::optional<core::TokenRef> after;
    std::optional<transcript::FrameRange> range;
    Frames start;
    Frames end;
  };
  const std::vector<Case> cases{
      {word(0), std::nullopt, Frames{50}, Frames{150}},     // the gap after word0
      {word(1), std::nullopt, Frames{150}, Frames{200}},    // nothing after: the word itself
      {std::nullopt, std::nullopt, Frames{0}, Frames{50}},  // first word starts before 6
      {std::nullopt, transcript::FrameRange{Frames{210}, Frames{216}}, Frames{210}, Frames{216}},  // 6 frames
  };
  std::uint8_t req = 1;
  for (const Case& c : cases) {
    auto inserted = session->insert(insert_after(req++, c.after, c.range));
    ASSERT_TRUE(inserted.has_value()) << inserted.error().message();
    EXPECT_EQ(inserted->token, core::TokenRef::inserted(inserted->edit_id));
    const auto shown = token(inserted->token);
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->inserted);
    EXPECT_EQ(shown->start, c.start);
    EXPECT_EQ(shown->end, c.end);
  }
}

TEST_F(OverlayCommands, InsertRefusals) {
  const core::TrackId other = add_track("b", std::vector<float>(300, 0.0F));
  const core::TranscriptId other_words = add_words(other, {{10, 40}});
  start();
  struct Case {
    InsertCommand command;
    EngineError error;
  };
  InsertCommand short_range = insert_after(1, std::nullopt, transcript::FrameRange{Frames{210}, Frames{215}});
  InsertCommand past_end = insert_after(2, std::nullopt, transcript::FrameRange{Frames{295}, Frames{301}});
  InsertCommand other_track = insert_after(3, core::TokenRef::engine(other_words, 0));
  InsertCommand unknown_track = insert_after(4, std::nullopt);
  unknown_track.track_id = core::TrackId::from_content_hash(core::ContentHash{});
  InsertCommand future = insert_after(5, std::nullopt);
  future.expected_revision = core::Revision{future.expected_revision.value + 1};
  InsertCommand empty_text = insert_after(6, std::nullopt);
  empty_text.text = " ";
  for (const Case& c : std::vector<Case>{{short_range, EngineError::InvalidRange{}},
                                         {past_end, EngineError::InvalidRange{}},
                                         {other_track, EngineError::InvalidRange{}},
                                         {unknown_track, EngineError::UnknownTrack{}},
                                         {future, EngineError::InvalidRange{}},
                                         {empty_text, EngineError::InvalidCorrection{}}}) {
    auto answer = session->insert(c.command);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_EQ(count("SELECT count(*) FROM edits"), 0);
}

TEST_F(OverlayCommands, DeletingAnInsertedWord) {
  start();
  auto engine_word = session->delete_inserted(request(1), revision(), word(0));
  ASSERT_FALSE(engine_word.has_value());
  EXPECT_EQ(engine_word.error(), EngineError(EngineError::InvalidRange{}));

  auto inserted = session->insert(insert_after(2, word(0)));
  ASSERT_TRUE(inserted.has_value());
  auto deleted = session->delete_inserted(request(3), revision(), inserted->token);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_FALSE(token(inserted->token).has_value());
  // Undo brings the word back.
  ASSERT_TRUE(session->undo().has_value());
  EXPECT_TRUE(token(inserted->token).has_value());
}

TEST_F(OverlayCommands, AssigningSpeakers) {
  start();
  auto ann = session->create_participant(request(1), "Ann", "#ff0000");
  auto bob = session->create_participant(request(2), "Bob", "#00ff00");
  ASSERT_TRUE(ann.has_value() && bob.has_value());
  ASSERT_TRUE(session->delete_participant(request(3), bob->participant_id).has_value());

  auto assigned = session->assign_speaker({request(4), revision(), track, word(0), word(1), ann->participant_id});
  ASSERT_TRUE(assigned.has_value()) << assigned.error().message();
  EXPECT_EQ(token(word(1))->speaker.participant, ann->participant_id);
  auto cleared = session->assign_speaker({request(5), revision(), track, word(0), word(0), std::nullopt});
  ASSERT_TRUE(cleared.has_value()) << cleared.error().message();

  struct Case {
    transcript::AssignSpeakerCommand command;
    EngineError error;
  };
  const auto now = revision();
  for (const Case& c : std::vector<Case>{
           {{request(6), now, track, word(1), word(0), ann->participant_id}, EngineError::InvalidRange{}},
           {{request(7), now, track, word(0), word(1), bob->participant_id}, EngineError::ParticipantRetired{}},
           {{request(8), now, track, word(0), word(1), core::ParticipantId::make()}, EngineError::UnknownParticipant{}},
       }) {
    auto answer = session->assign_speaker(c.command);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.error);
  }
}

TEST_F(OverlayCommands, OrphansAreListedAndDismissedOnce) {
  // A correction recorded against a word that is not in the transcript.
  seed_batch(request(1), {core::NewEdit{core::EditPayload(
                             core::CorrectPayload{{}, track, Frames{250}, Frames{260}, "gone", "x", std::nullopt})}});
  start();
  auto orphans = session->orphans();
  ASSERT_TRUE(orphans.has_value());
  ASSERT_EQ(orphans->size(), 1U);
  const core::EditId edit = orphans->front().edit_id;

  ASSERT_TRUE(session->dismiss_orphan(request(2), edit).has_value());
  EXPECT_TRUE(session->orphans()->empty());
  // The same request again is a replay; another one finds nothing to dismiss.
  EXPECT_TRUE(session->dismiss_orphan(request(2), edit).has_value());
  auto second = session->dismiss_orphan(request(3), edit);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), EngineError(EngineError::UnknownEdit{}));
  EXPECT_EQ(count("SELECT count(*) FROM dismissed_orphans"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'dismiss_orphan'"), 1);
}

// A cough in the gap between two words makes the gap a sound.
class SoundCommands : public CommandSession {
 protected:
  void SetUp() override {
    CommandSession::SetUp();
    open->settings.long_pause = Frames{50};
    const core::TrackId track = add_track("a", speech(300, {{0, 50}, {80, 110}, {150, 200}}));
    add_words(track, {{0, 50}, {150, 200}});
    start();
  }

  std::optional<core::SoundRef> sound() const {
    for (const core::Token& t : session->core().shared().epoch()->tokens->tokens())
      if (const auto* ref = t.ref.as_sound()) return *ref;
    return std::nullopt;
  }
};

TEST_F(SoundCommands, DismissedSoundsLeaveTheView) {
  const auto found = sound();
  ASSERT_TRUE(found.has_value());
  const core::Revision read = session->core().shared().epoch()->tokens->revision();
  auto unknown = session->dismiss_sound(request(1), read, core::SoundRef{Frames{1}, Frames{2}});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), EngineError(EngineError::UnknownToken{}));

  auto dismissed = session->dismiss_sound(request(2), read, *found);
  ASSERT_TRUE(dismissed.has_value()) << dismissed.error().message();
  EXPECT_FALSE(sound().has_value());
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'dismiss_sound'"), 1);
  auto again = session->dismiss_sound(request(2), read, *found);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->edit_id, dismissed->edit_id);
}

class LoudestTrack : public CommandSession {};

TEST_F(LoudestTrack, MeasuresTheFirstThirtySecondsOnly) {
  // 40 s at 100 Hz: "a" steady, "b" louder but only after 30 s.
  const core::TrackId a = add_track("a", std::vector<float>(4000, 0.2F));
  std::vector<float> late(4000, 0.0F);
  for (std::size_t i = 3100; i < 4000; ++i) late[i] = 0.9F;
  const core::TrackId b = add_track("b", late);
  start();
  EXPECT_EQ(*session->loudest_track(0, 4000), a);
  EXPECT_EQ(*session->loudest_track(3100, 4000), b);
  for (auto [start_frame, end_frame] : {std::pair<std::uint64_t, std::uint64_t>{10, 10}, {0, 4001}}) {
    auto refused = session->loudest_track(start_frame, end_frame);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), EngineError(EngineError::InvalidRange{}));
  }
}

}  // namespace
}  // namespace dravenil::session::testing
