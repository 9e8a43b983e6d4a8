#include <gtest/gtest.h>

#include <string>

#include "db/transcripts.h"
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
