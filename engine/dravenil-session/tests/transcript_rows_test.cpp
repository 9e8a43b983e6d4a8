// The stored transcripts with their words, the stored-job set and the dismissed
// orphans: written when a transcription result is committed, read at open.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/transcripts.h"
#include "db/wordless.h"
#include "db_fixture.h"
#include "project_fixture.h"
#include "row_faults.h"
#include "studio_fixture.h"

namespace dravenil::session::testing {
namespace {

using core::Frames;
using core::StoredTranscript;
using core::Word;
namespace transcripts = db::transcripts;

core::TranscriptId transcript_id(int n) {
  return *core::TranscriptId::parse(fmt::format("7a000000-0000-4000-8000-{:012}", n));
}

Word word(std::string text, std::uint64_t start, std::uint64_t end, std::optional<float> confidence = std::nullopt,
          bool untrimmed = false) {
  return Word{std::move(text), Frames{start}, Frames{end},
              confidence ? core::Confidence::make(*confidence) : std::nullopt, untrimmed};
}

StoredTranscript transcript(int id, std::uint8_t track, std::vector<Word> words) {
  return StoredTranscript{transcript_id(id),
                          studio_track(track),
                          core::Engine::whisper,
                          *core::Locale::make("en-GB"),
                          std::string("base.en"),
                          std::move(words),
                          0.5F,
                          0};
}

class TranscriptRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    insert_studio_track(conn(), 1);
    insert_studio_track(conn(), 2);
  }

  // Written in one transaction, as a commit does; answers the rowid.
  std::int64_t replace(const StoredTranscript& t, std::int64_t created_at = 1700000000000) {
    auto tx = db->transaction();
    EXPECT_TRUE(tx.has_value());
    auto rowid = transcripts::replace_transcript(tx->conn(), t, created_at);
    EXPECT_TRUE(rowid.has_value()) << rowid.error().message;
    EXPECT_TRUE(tx->commit().has_value());
    return rowid.value_or(-1);
  }

  std::vector<StoredTranscript> load() {
    auto list = transcripts::load_transcripts(conn());
    EXPECT_TRUE(list.has_value()) << corrupt_detail(list);
    return list.value_or(std::vector<StoredTranscript>{});
  }
};

TEST_F(TranscriptRows, NewProjectHasNothingStored) {
  EXPECT_TRUE(load().empty());
  EXPECT_TRUE(transcripts::load_stored_jobs(conn())->empty());
  EXPECT_TRUE(transcripts::load_dismissed(conn())->empty());
}

TEST_F(TranscriptRows, TranscriptsRoundTripInRowidOrder) {
  StoredTranscript second = transcript(9, 2, {word("so", 0, 4800, 0.0F), word("yes", 4800, 9600, 1.0F, true)});
  second.engine = core::Engine::apple;
  second.model.reset();
  second.speech_level = 0.125F;
  StoredTranscript first = transcript(3, 1, {word("hello", 100, 200)});
  second.rowid = replace(second, 42);
  first.rowid = replace(first);

  EXPECT_EQ(load(), (std::vector<StoredTranscript>{second, first}));
  EXPECT_EQ(dump(conn(), "transcripts", {"engine", "model", "word_count", "created_at", "speech_level"}),
            "'apple'|NULL|2|42|0.125\n'whisper'|'base.en'|1|1700000000000|0.5\n");
  EXPECT_EQ(dump(conn(), "words", {"idx", "text", "start", "end", "confidence", "untrimmed"}),
            "0|'so'|0|4800|0.0|0\n1|'yes'|4800|9600|1.0|1\n0|'hello'|100|200|NULL|0\n");
}

TEST_F(TranscriptRows, ReplacingATracksTranscriptDropsTheOldOneAndItsWords) {
  replace(transcript(1, 1, {word("old", 0, 10), word("words", 10, 20)}));
  const StoredTranscript other = transcript(2, 2, {word("kept", 0, 10)});
  replace(other);
  StoredTranscript fresh = transcript(3, 1, {word("new", 0, 10)});
  fresh.rowid = replace(fresh);

  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM transcripts WHERE track_id = '" + studio_track(1).to_string() + "'"),
            1);
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM words WHERE transcript_id = '" + transcript_id(1).to_string() + "'"),
            0);
  auto list = load();
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].id, other.id);
  EXPECT_EQ(list[1], fresh);
}

TEST_F(TranscriptRows, ATranscriptWithoutWordsHasNoSpeechLevel) {
  StoredTranscript empty = transcript(1, 1, {});
  empty.rowid = replace(empty);
  EXPECT_EQ(scalar(conn(), "SELECT word_count FROM transcripts"), 0);
  empty.speech_level.reset();
  EXPECT_EQ(load(), std::vector<StoredTranscript>{empty});

  // Absent is written as 0.
  StoredTranscript unmeasured = transcript(3, 2, {word("a", 0, 1)});
  unmeasured.speech_level.reset();
  replace(unmeasured);
  EXPECT_EQ(text_value(conn(),
                       "SELECT quote(speech_level) FROM transcripts WHERE id = '" + transcript_id(3).to_string() + "'"),
            "0.0");
}

TEST_F(TranscriptRows, FramesBeyondTheSignedRangeAreClamped) {
  replace(transcript(1, 1, {word("long", 5, std::numeric_limits<std::uint64_t>::max())}));
  EXPECT_EQ(scalar(conn(), "SELECT end FROM words"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(load()[0].words[0].end, Frames{9223372036854775807ULL});
}

TEST_F(TranscriptRows, ValuesTheTableRefusesFailTheReplace) {
  auto tx = db->transaction();
  ASSERT_TRUE(tx.has_value());
  auto inverted = transcripts::replace_transcript(tx->conn(), transcript(1, 1, {word("a", 10, 10)}), 0);
  ASSERT_FALSE(inverted.has_value());
  EXPECT_EQ(inverted.error().primary(), 19);  // SQLITE_CONSTRAINT
  tx->rollback();
  EXPECT_TRUE(load().empty());
}

TEST_F(TranscriptRows, StoredJobsAreASet) {
  const auto job = *core::JobId::parse("0b000000-0000-4000-8000-000000000001");
  const auto other = *core::JobId::parse("0b000000-0000-4000-8000-000000000002");
  ASSERT_TRUE(transcripts::insert_stored_job(conn(), job, studio_track(1)).has_value());
  ASSERT_TRUE(transcripts::insert_stored_job(conn(), job, studio_track(2)).has_value());
  ASSERT_TRUE(transcripts::insert_stored_job(conn(), other, studio_track(2)).has_value());
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM stored_jobs"), 2);
  EXPECT_EQ(*transcripts::load_stored_jobs(conn()), (std::unordered_set<core::JobId>{job, other}));

  loosen(conn(), "stored_jobs", "job_id, track_id");
  exec(conn(), "INSERT INTO stored_jobs VALUES ('job1', 'tA')");
  EXPECT_EQ(corrupt_detail(transcripts::load_stored_jobs(conn())), "stored_jobs.job_id is not a UUID");
  exec(conn(), "UPDATE stored_jobs SET job_id = 5 WHERE job_id = 'job1'");
  EXPECT_TRUE(corrupt_detail(transcripts::load_stored_jobs(conn())).starts_with("stored_jobs does not read back: "));
}

TEST_F(TranscriptRows, DismissedOrphansAreASetOfEdits) {
  exec(conn(),
       "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload) VALUES "
       "(3, 'r3', 'b', NULL, 'correct', '{}'), (8, 'r8', 'b', NULL, 'correct', '{}')");
  for (std::uint64_t edit : {3U, 8U, 3U}) {
    ASSERT_TRUE(transcripts::insert_dismissed(conn(), core::EditId{edit}).has_value());
  }
  EXPECT_EQ(*transcripts::load_dismissed(conn()), (std::set<core::EditId>{core::EditId{3}, core::EditId{8}}));

  loosen(conn(), "dismissed_orphans", "edit_id");
  exec(conn(), "INSERT INTO dismissed_orphans VALUES (-1)");
  EXPECT_EQ(corrupt_detail(transcripts::load_dismissed(conn())), "dismissed_orphans.edit_id is negative");
  exec(conn(), "UPDATE dismissed_orphans SET edit_id = 'x' WHERE edit_id = -1");
  EXPECT_TRUE(
      corrupt_detail(transcripts::load_dismissed(conn())).starts_with("dismissed_orphans does not read back: "));
}

// One transcript of two words, then each damage in a transaction that is rolled
// back afterwards.
TEST_F(TranscriptRows, DamagedValuesFailTheWholeLoad) {
  replace(transcript(1, 1, {word("a", 0, 10, 0.5F), word("b", 10, 20)}));
  loosen(conn(), "transcripts", "id, track_id, engine, locale, model, word_count, created_at, speech_level");
  loosen(conn(), "words", "transcript_id, idx, text, start, end, confidence, untrimmed");
  const std::string id = transcript_id(1).to_string();
  const std::string first = "(" + id + ", 0)";
  struct Case {
    std::string damage;
    std::string detail;  // a detail ending in ": " is a prefix (SQLite's text follows)
  };
  const std::vector<Case> cases{
      {"UPDATE transcripts SET id = 'tr1'", "transcripts.id is not a UUID"},
      {"UPDATE transcripts SET id = 7", "transcripts does not read back: "},
      {"UPDATE transcripts SET speech_level = 'loud'", "transcripts does not read back: "},
      {"UPDATE transcripts SET model = 3", "transcripts does not read back: "},
      {"UPDATE words SET idx = 3 WHERE idx = 1", "words.idx of (" + id + ", 3) is out of sequence"},
      {"UPDATE words SET idx = idx + 1", "words.idx of (" + id + ", 1) is out of sequence"},
      {"UPDATE words SET idx = 'one' WHERE idx = 1", "words of " + id + " do not read back: "},
      {"UPDATE words SET text = NULL WHERE idx = 0", "words.text of " + first + " is not text"},
      {"UPDATE words SET text = X'61' WHERE idx = 0", "words.text of " + first + " is not text"},
      {"UPDATE words SET text = CAST(X'C3' AS TEXT) WHERE idx = 0", "words.text of " + first + " is not text"},
      {"UPDATE words SET start = -1 WHERE idx = 0", "words.start is negative"},
      {"UPDATE words SET start = 'a' WHERE idx = 0", "words.start of " + first + " is not an integer"},
      {"UPDATE words SET end = 1.5 WHERE idx = 0", "words.end of " + first + " is not an integer"},
      {"UPDATE words SET end = -4 WHERE idx = 0", "words.end is negative"},
      {"UPDATE words SET end = 5 WHERE idx = 1", "words.end of (" + id + ", 1) is not after its start"},
      {"UPDATE words SET end = 10 WHERE idx = 1", "words.end of (" + id + ", 1) is not after its start"},
      {"UPDATE words SET confidence = 1.5 WHERE idx = 0", "words.confidence of " + first + " is out of range"},
      {"UPDATE words SET confidence = -0.25 WHERE idx = 0", "words.confidence of " + first + " is out of range"},
      {"UPDATE words SET confidence = 'sure' WHERE idx = 0", "words.confidence of " + first + " is not a number"},
      {"UPDATE words SET untrimmed = NULL WHERE idx = 0", "words.untrimmed of " + first + " is not an integer"},
      // The words are read before the track: their fault is the one reported.
      {"UPDATE transcripts SET track_id = 'tA'; UPDATE words SET start = -1 WHERE idx = 1", "words.start is negative"},
      {"UPDATE transcripts SET track_id = 'tA'", "transcripts.track_id is not a UUID"},
      {"UPDATE transcripts SET engine = 'Apple'", "transcripts.engine is not an engine"},
      {"UPDATE transcripts SET locale = 'en US'", "transcripts.locale is not a locale"},
      {"UPDATE transcripts SET locale = ''", "transcripts.locale is not a locale"},
  };
  for (const auto& c : cases) {
    const std::string detail = detail_after(conn(), c.damage, [&] { return transcripts::load_transcripts(conn()); });
    EXPECT_TRUE(detail_matches(detail, c.detail)) << c.damage << " gave " << detail;
  }
}

TEST_F(TranscriptRows, LenientValuesThatStillLoad) {
  replace(transcript(1, 1, {word("a", 0, 10, 0.5F)}));
  loosen(conn(), "words", "transcript_id, idx, text, start, end, confidence, untrimmed");
  // Any non-zero untrimmed counts as set; a confidence that narrows to exactly 1 is in range.
  exec(conn(), "UPDATE words SET untrimmed = 2, confidence = 1.00000001");
  auto list = load();
  ASSERT_EQ(list.size(), 1U);
  EXPECT_TRUE(list[0].words[0].untrimmed);
  EXPECT_EQ(list[0].words[0].confidence, core::Confidence::make(1.0F));
  exec(conn(), "UPDATE words SET confidence = NULL");
  EXPECT_EQ(load()[0].words[0].confidence, std::nullopt);
}

TEST_F(TranscriptRows, TheWordlessRowIsReadAsItsTwoTexts) {
  auto nothing = db::wordless::load_wordless(conn());
  ASSERT_TRUE(nothing.has_value()) << nothing.error().message;
  EXPECT_EQ(*nothing, std::nullopt);

  exec(conn(), R"(INSERT INTO wordless_set VALUES (1, '{"rule":1}', '[[0,10,"pause"]]'))");
  auto row = db::wordless::load_wordless(conn());
  ASSERT_TRUE(row.has_value()) << row.error().message;
  EXPECT_EQ(*row, (db::wordless::StoredRow{R"({"rule":1})", R"([[0,10,"pause"]])"}));

  loosen(conn(), "wordless_set", "singleton, key, intervals");
  exec(conn(), "UPDATE wordless_set SET intervals = 4");
  EXPECT_FALSE(db::wordless::load_wordless(conn()).has_value());
  exec(conn(), "DROP TABLE wordless_set");
  EXPECT_FALSE(db::wordless::load_wordless(conn()).has_value());
}

}  // namespace
}  // namespace dravenil::session::testing
