#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"
#include "db/transcripts.h"
#include "db_fixture.h"
#include "dravenil-core/stored_transcript.h"
#include "open_session_fixture.h"
#include "session_fixture.h"
#include "transcript/epoch/epoch_view.h"

namespace dravenil::session {
namespace {

const auto kImport = *core::RequestId::parse("11111111-1111-4111-8111-111111111111");
using testing::kPlenty;

using testing::local_facts;

// A project with one three-second track and a stored transcript of two words
// far enough apart for a long pause between them, reopened from disk.
class SessionReopen : public testing::OpenSession {
 protected:
  void SetUp() override {
    OpenSession::SetUp();
    auto track = session->import(kImport, wav("Host.wav", 48000, 3.0), kPlenty);
    ASSERT_TRUE(track.has_value()) << track.error().message();
    session->wait_for_jobs();
    with_open([&](Open& open) {
      core::StoredTranscript transcript{core::TranscriptId::make(),
                                        *track,
                                        core::Engine::apple,
                                        *core::Locale::make("en-US"),
                                        std::nullopt,
                                        {},
                                        0.5F,
                                        0};
      transcript.words = {core::Word{"hello", core::Frames{0}, core::Frames{24000}, std::nullopt, false},
                          core::Word{"again", core::Frames{120000}, core::Frames{144000}, std::nullopt, false}};
      ASSERT_TRUE(db::transcripts::replace_transcript(open.db.conn(), transcript, 0).has_value());
    });
    ASSERT_TRUE(session->close().has_value());
    session.reset();
  }

  // Opens the package and waits for every job the open scheduled.
  core::SessionSnapshot reopen() {
    auto opened = Session::open(package, local_facts());
    EXPECT_TRUE(opened.has_value()) << opened.error().message();
    if (!opened) return {};
    session = opened->session;
    session->wait_for_jobs();
    return opened->snapshot;
  }

  std::int64_t stored_pause_sets() { return count("SELECT count(*) FROM wordless_set"); }
};

TEST_F(SessionReopen, TheStoredTranscriptIsShownAndItsRebuildEndsTheBusyState) {
  const auto first = reopen();
  ASSERT_EQ(first.transcripts.size(), 1u);
  EXPECT_EQ(first.transcripts[0].word_count, 2u);
  EXPECT_EQ(first.transcripts[0].state, core::TranscriptState{core::TranscriptState::Ready{}});

  with_open([&](Open& open) {
    EXPECT_FALSE(open.transcripts.busy());
    EXPECT_NE(open.transcripts.membership.cache, nullptr);
    const auto& set = open.transcripts.pauses.set;
    EXPECT_TRUE(set.unready.empty());
    EXPECT_EQ(set.pauses.size() + set.sounds.size(), 1u);
    // Playback was loaded with the lanes the refresh published.
    EXPECT_EQ(open.lanes_key, session->core().shared().epoch()->lane_key());
  });
  // The derived pauses are kept for the next open.
  EXPECT_EQ(stored_pause_sets(), 1);
  const auto view = session->core().shared().epoch();
  EXPECT_EQ(view->tracks.size(), 1u);
  EXPECT_GE(view->tokens->tokens().size(), 3u);
}

TEST_F(SessionReopen, StoredValuesThatBreakTheirOwnRulesKeepTheProjectShut) {
  struct Case {
    const char* name;
    std::string change;  // made with the table checks off
    std::string undo;
    std::string detail;  // how the open refuses it, up to where it names a position
  };
  const std::string correction =
      R"({"kind":"correct","v":1,"track_id":"00112233-4455-6677-8899-aabbccddeeff","start":9,"end":8,)"
      R"("original":"hello","text":"hullo","target":null})";
  const Case cases[] = {
      {"a word that ends before it starts", "UPDATE words SET end = 10 WHERE idx = 1",
       "UPDATE words SET end = 144000 WHERE idx = 1", "words.end of ("},
      {"a correction that starts after its end",
       "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq) VALUES (1, "
       "'22222222-2222-4222-8222-222222222222', '33333333-3333-4333-8333-333333333333', NULL, 'correct', '" +
           correction + "', NULL)",
       "DELETE FROM edits", "edits.payload of edit 1 does not decode (Data at line 1 column "},
  };
  auto run = [&](const std::string& sql) {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_write);
    ASSERT_TRUE(conn.has_value());
    testing::exec(*conn, "PRAGMA ignore_check_constraints = 1");
    testing::exec(*conn, sql);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.change);
    auto opened = Session::open(package, local_facts());
    ASSERT_FALSE(opened.has_value());
    const auto* corrupt = opened.error().get_if<core::EngineError::SessionCorrupt>();
    ASSERT_NE(corrupt, nullptr) << opened.error().message();
    EXPECT_EQ(corrupt->detail.substr(0, c.detail.size()), c.detail) << corrupt->detail;
    run(c.undo);
  }
  reopen();  // and with both undone, the project opens again
}

TEST_F(SessionReopen, AReopenedProjectShowsTheSamePauses) {
  (void)reopen();
  core::transcript::pauses::PauseSet derived = with_open([](Open& open) { return open.transcripts.pauses.set; });
  ASSERT_TRUE(session->close().has_value());
  session.reset();

  (void)reopen();
  with_open([&](Open& open) {
    EXPECT_FALSE(open.transcripts.busy());
    EXPECT_EQ(open.transcripts.pauses.set, derived);
  });
}

}  // namespace
}  // namespace dravenil::session
