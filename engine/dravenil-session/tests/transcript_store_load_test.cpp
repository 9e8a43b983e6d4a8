#include "transcript/transcript_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/alignment.h"
#include "db/cut_sources.h"
#include "db/database.h"
#include "db/kept.h"
#include "db/transcripts.h"
#include "db_fixture.h"
#include "dravenil-core/stored_transcript.h"
#include "new_open_fixture.h"
#include "track_rows.h"

namespace dravenil::session::transcript {
namespace {

using core::EngineError;
using core::Frames;

const core::JobId kJob = *core::JobId::parse("60000000-0000-4000-8000-000000000001");
const core::CutId kLoadedCut = *core::CutId::parse("20000000-0000-4000-8000-000000000001");

class StoreLoad : public testing::NewOpen {
 protected:
  void SetUp() override {
    NewOpen::SetUp();
    track = testing::imported_row("host", 48000);
    ASSERT_TRUE(track.insert(conn()).has_value());
  }

  db::Connection& conn() { return open->db.conn(); }

  void write(const std::function<std::expected<void, db::SqlError>(db::Connection&)>& rows) {
    auto tx = open->db.transaction();
    ASSERT_TRUE(tx.has_value());
    auto written = rows(tx->conn());
    ASSERT_TRUE(written.has_value()) << written.error().message;
    ASSERT_TRUE(tx->commit().has_value());
  }

  core::StoredTranscript transcript() {
    return core::StoredTranscript{*core::TranscriptId::parse("30000000-0000-4000-8000-000000000001"),
                                  track.id,
                                  core::Engine::whisper,
                                  *core::Locale::make("en-US"),
                                  std::nullopt,
                                  {core::Word{"hello", Frames{0}, Frames{4800}, std::nullopt, false}},
                                  0.25F,
                                  0};
  }

  db::TrackRow track;
};

TEST_F(StoreLoad, NewProjectLoadsEmptyAndCurrent) {
  auto store = TranscriptStore::load(conn());
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_TRUE(store->transcripts.empty());
  EXPECT_TRUE(store->cut_sources.empty());
  EXPECT_EQ(store->rebuild_state, RebuildState::current);
  EXPECT_FALSE(store->busy());
}

TEST_F(StoreLoad, EveryStoredPartIsRead) {
  const core::StoredTranscript stored = transcript();
  core::transcript::membership::CutSource source;
  source.cut_id = kLoadedCut;
  source.run_id = kLoadedCut;
  source.refs = {core::TokenRef::engine(stored.id, 0)};
  source.ranges = {core::FrameSpan{Frames{0}, Frames{4800}}};
  source.texts = {"hello"};
  const core::transcript::membership::KeptSource kept{
      {core::transcript::RecordedToken{core::PauseRef{Frames{4800}, Frames{9000}}, Frames{4800}, Frames{9000}}},
      kLoadedCut};
  core::StoredPass pass;
  pass.profile = "ctc-1";
  pass.content_hash = track.content_hash;
  pass.track_id = track.id;
  pass.transcript_id = stored.id;
  pass.created_seq = 4;
  pass.kind = core::transcript::alignment::PassKind::whole;
  write([&](db::Connection& c) -> std::expected<void, db::SqlError> {
    auto rowid = db::transcripts::replace_transcript(c, stored, 1);
    if (!rowid) return std::unexpected(rowid.error());
    if (auto done = db::transcripts::insert_stored_job(c, kJob, track.id); !done) return done;
    if (auto done = db::cut_sources::insert_cut_source(c, source); !done) return done;
    if (auto done = db::alignment::insert_alignment(c, pass); !done) return done;
    return db::kept::write_kept(c, kept);
  });

  auto store = TranscriptStore::load(conn());
  ASSERT_TRUE(store.has_value()) << store.error().message();
  ASSERT_EQ(store->transcripts.size(), 1u);
  const auto& loaded = store->transcripts.at(track.id);
  EXPECT_EQ(loaded.id, stored.id);
  EXPECT_EQ(loaded.words, stored.words);
  EXPECT_EQ(loaded.speech_level, stored.speech_level);
  EXPECT_EQ(store->stored_jobs, (std::unordered_set<core::JobId>{kJob}));
  EXPECT_EQ(store->cut_sources, (std::vector<core::transcript::membership::CutSource>{source}));
  EXPECT_EQ(store->kept_sources, (std::vector<core::transcript::membership::KeptSource>{kept}));
  EXPECT_EQ(store->alignment.passes, (std::vector<core::StoredPass>{pass}));
  // A stored transcript leaves the derived state to the background rebuild.
  EXPECT_EQ(store->rebuild_state, RebuildState::all_pending);
  EXPECT_TRUE(store->busy());
}

TEST_F(StoreLoad, FirstUnreadablePartFailsTheLoad) {
  struct Case {
    const char* what;
    const char* sql;
    std::string detail;
  };
  const Case cases[] = {
      {"stored job", "INSERT INTO stored_jobs (job_id, track_id) VALUES ('nope', '{track}')",
       "stored_jobs.job_id is not a UUID"},
      {"dismissed orphan", "INSERT INTO dismissed_orphans (edit_id) VALUES (-1)",
       "dismissed_orphans.edit_id is negative"},
  };
  for (const auto& c : cases) {
    std::string sql = c.sql;
    if (auto at = sql.find("{track}"); at != std::string::npos) sql.replace(at, 7, track.id.to_string());
    testing::exec(conn(), "PRAGMA foreign_keys = OFF");
    testing::exec(conn(), sql);
    auto store = TranscriptStore::load(conn());
    ASSERT_FALSE(store.has_value()) << c.what;
    EXPECT_EQ(store.error(), EngineError(EngineError::SessionCorrupt{c.detail})) << c.what;
    testing::exec(conn(), "DELETE FROM stored_jobs; DELETE FROM dismissed_orphans; PRAGMA foreign_keys = ON");
  }
}

}  // namespace
}  // namespace dravenil::session::transcript
