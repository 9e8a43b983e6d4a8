// The stored alignment passes and their aligned words: numbered, written,
// pruned and read back, also from a schema older than the kept columns.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/alignment.h"
#include "db/transcripts.h"
#include "db_fixture.h"
#include "project_fixture.h"
#include "row_faults.h"
#include "studio_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {
namespace {

using core::AlignmentFailure;
using core::Frames;
using core::StoredPass;
using core::TokenRef;
using core::WordSpan;
using core::transcript::alignment::AlignmentRow;
using core::transcript::alignment::BasisWord;
using core::transcript::alignment::PassKind;
namespace alignment = db::alignment;

core::TranscriptId transcript_id(int n) {
  return *core::TranscriptId::parse(fmt::format("7a000000-0000-4000-8000-{:012}", n));
}

TokenRef engine_word(std::uint32_t index) { return TokenRef::engine(transcript_id(1), index); }

WordSpan span(std::uint64_t start, std::uint64_t end) { return WordSpan{Frames{start}, Frames{end}}; }

StoredPass pass(std::uint64_t seq, int transcript, PassKind kind, std::optional<AlignmentFailure> outcome = {}) {
  StoredPass p;
  p.profile = "omniasr-ctc-300m-pal4/ctc-viterbi-1";
  p.content_hash = filled_hash(1);
  p.track_id = studio_track(1);
  p.transcript_id = transcript_id(transcript);
  p.created_seq = seq;
  p.kind = kind;
  p.outcome = outcome;
  return p;
}

class AlignmentRows : public ProjectDatabase {
 protected:
  void SetUp() override {
    ProjectDatabase::SetUp();
    insert_studio_track(conn(), 1);
    insert_studio_track(conn(), 2);
    for (int n : {1, 2}) {
      const core::StoredTranscript t{transcript_id(n),
                                     studio_track(static_cast<std::uint8_t>(n)),
                                     core::Engine::whisper,
                                     *core::Locale::make("en"),
                                     std::nullopt,
                                     {},
                                     {},
                                     0};
      ASSERT_TRUE(db::transcripts::replace_transcript(conn(), t, 0).has_value());
    }
  }

  void insert(const StoredPass& p) {
    auto done = alignment::insert_alignment(conn(), p);
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  std::int64_t next() {
    auto seq = alignment::next_alignment_seq(conn());
    EXPECT_TRUE(seq.has_value());
    return seq.value_or(-1);
  }
  std::vector<StoredPass> load() {
    auto list = alignment::load_alignment(conn());
    EXPECT_TRUE(list.has_value()) << corrupt_detail(list);
    return list.value_or(std::vector<StoredPass>{});
  }
  std::vector<std::uint64_t> numbers() {
    std::vector<std::uint64_t> seqs;
    for (const auto& p : load()) seqs.push_back(p.created_seq);
    return seqs;
  }
};

TEST_F(AlignmentRows, PassesRoundTripWithTheirWords) {
  StoredPass whole = pass(2, 1, PassKind::whole);
  whole.compute_units = core::ComputeUnits::cpu_and_gpu;
  whole.words = {
      AlignmentRow{engine_word(0), 1, std::nullopt, BasisWord{engine_word(1), 2}, span(0, 4800), std::nullopt},
      AlignmentRow{engine_word(1), 2, BasisWord{engine_word(0), 1}, BasisWord{TokenRef::inserted(core::EditId{9}), 1},
                   std::nullopt, span(4800, 9000)},
      AlignmentRow{TokenRef::inserted(core::EditId{9}), 1, BasisWord{engine_word(1), 2}, std::nullopt, std::nullopt,
                   std::nullopt},
  };
  StoredPass failed = pass(1, 2, PassKind::window, AlignmentFailure::lease_revoked);
  failed.track_id = studio_track(2);
  failed.retried = true;
  insert(whole);
  insert(failed);

  EXPECT_EQ(dump(conn(), "alignment_passes", {"id", "compute_units", "kind", "outcome", "created_seq", "retried"}),
            "1|NULL|'window'|'lease_revoked'|1|1\n2|'cpu_and_gpu'|'whole'|'stored'|2|0\n");
  EXPECT_EQ(text_value(conn(), "SELECT token_key FROM aligned_words WHERE placed = 1"),
            R"({"engine":{"transcript_id":")" + transcript_id(1).to_string() + R"(","index":0}})");
  EXPECT_EQ(
      dump(conn(), "aligned_words", {"prev_count", "next_key", "start", "end", "placed", "kept_start", "kept_end"}),
      "NULL|'{\"engine\":{\"transcript_id\":\"" + transcript_id(1).to_string() +
          "\",\"index\":1}}'|0|4800|1|NULL|NULL\n"
          "1|'{\"inserted\":{\"edit_id\":9}}'|NULL|NULL|0|4800|9000\n"
          "2|NULL|NULL|NULL|0|NULL|NULL\n");
  EXPECT_EQ(load(), (std::vector<StoredPass>{failed, whole}));
}

TEST_F(AlignmentRows, NumbersAreNeverReused) {
  EXPECT_EQ(next(), 1);
  for (std::uint64_t seq = 1; seq <= 5; ++seq) insert(pass(seq, 1, PassKind::window));
  ASSERT_TRUE(alignment::prune_alignment(conn(), transcript_id(1), 5).has_value());
  EXPECT_EQ(numbers(), std::vector<std::uint64_t>{5});
  EXPECT_EQ(next(), 6);
}

TEST_F(AlignmentRows, PruningKeepsOnlyTheGivenPassOfTheTranscript) {
  StoredPass old = pass(3, 1, PassKind::whole);
  old.words = {AlignmentRow{engine_word(0), 1, std::nullopt, std::nullopt, span(0, 10), std::nullopt}};
  insert(old);
  insert(pass(4, 1, PassKind::window));
  insert(pass(5, 1, PassKind::whole, AlignmentFailure::engine_error));
  StoredPass other = pass(6, 2, PassKind::whole);
  other.track_id = studio_track(2);
  insert(other);
  insert(pass(7, 1, PassKind::window));
  EXPECT_EQ(numbers(), (std::vector<std::uint64_t>{3, 4, 5, 6, 7}));

  insert(pass(8, 1, PassKind::whole));
  ASSERT_TRUE(alignment::prune_alignment(conn(), transcript_id(1), 8).has_value());
  EXPECT_EQ(numbers(), (std::vector<std::uint64_t>{6, 8}));
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM aligned_words"), 0);
}

TEST_F(AlignmentRows, FramesBeyondTheSignedRangeAreClamped) {
  StoredPass far = pass(1, 1, PassKind::whole);
  far.words = {AlignmentRow{engine_word(0), 1, std::nullopt, std::nullopt,
                            span(5, std::numeric_limits<std::uint64_t>::max()), std::nullopt}};
  insert(far);
  EXPECT_EQ(scalar(conn(), "SELECT end FROM aligned_words"), std::numeric_limits<std::int64_t>::max());
  // A pass number beyond the signed range cannot be stored at all.
  EXPECT_FALSE(alignment::insert_alignment(conn(), pass(std::uint64_t{1} << 63, 1, PassKind::whole)).has_value());
  EXPECT_FALSE(alignment::prune_alignment(conn(), transcript_id(1), std::uint64_t{1} << 63).has_value());
}

TEST_F(AlignmentRows, MissingTablesLoadAsNoPasses) {
  insert(pass(1, 1, PassKind::whole));
  exec(conn(), "DROP TABLE aligned_words");
  auto list = alignment::load_alignment(conn());
  ASSERT_TRUE(list.has_value()) << corrupt_detail(list);
  EXPECT_TRUE(list->empty());
}

// Damage in a transaction rolled back after each case; the constraints that would
// refuse it are off, as in a file written without them.
TEST_F(AlignmentRows, DamagedRowsFailTheWholeLoad) {
  StoredPass good = pass(1, 1, PassKind::whole);
  good.words = {
      AlignmentRow{engine_word(0), 1, std::nullopt, BasisWord{engine_word(1), 1}, span(0, 10), std::nullopt},
      AlignmentRow{engine_word(1), 1, BasisWord{engine_word(0), 1}, std::nullopt, std::nullopt, std::nullopt}};
  insert(good);
  exec(conn(), "PRAGMA foreign_keys = OFF");
  exec(conn(), "PRAGMA ignore_check_constraints = 1");
  const std::string placed = "UPDATE aligned_words SET ";
  const std::string first = " WHERE placed = 1";
  const std::string second = " WHERE placed = 0";
  struct Case {
    std::string damage;
    std::string detail;
  };
  const std::vector<Case> cases{
      {placed + "end = start" + first, "aligned_words range is invalid"},
      {placed + "start = NULL" + first, "aligned_words range is invalid"},
      {placed + "start = -1" + first, "aligned_words range is invalid"},
      {placed + "start = 3" + second, "aligned_words range is invalid"},
      {placed + "kept_start = 5, kept_end = 5" + second, "aligned_words kept placement is invalid"},
      {placed + "kept_start = -1, kept_end = 5" + second, "aligned_words kept placement is invalid"},
      {placed + "kept_end = 5" + second, "aligned_words kept placement is invalid"},
      {placed + "kept_start = 20, kept_end = 30" + first, "aligned_words kept placement is invalid"},
      {placed + "prev_count = NULL" + second, "aligned_words neighbour is incomplete"},
      {placed + "next_key = NULL" + first, "aligned_words neighbour is incomplete"},
      {placed + "token_key = 'k1'" + first, "aligned_words value is invalid"},
      {placed + "next_key = '{\"Engine\":{}}'" + first, "aligned_words value is invalid"},
      {placed + "word_count = -1" + first, "alignment tables could not be read"},
      {placed + "prev_count = 4294967296" + second, "alignment tables could not be read"},
      {"UPDATE alignment_passes SET outcome = 'cancelled'", "aligned_words value is invalid"},
      {"UPDATE alignment_passes SET compute_units = 'gpu'", "aligned_words value is invalid"},
      {"UPDATE alignment_passes SET kind = 'Whole'", "alignment_passes.kind is invalid"},
      {"UPDATE alignment_passes SET content_hash = 'hA'", "alignment_passes.content_hash is invalid"},
      {"UPDATE alignment_passes SET track_id = 'tA'", "alignment_passes.track_id is not a UUID"},
      {"UPDATE alignment_passes SET transcript_id = 'trA'", "alignment_passes.transcript_id is not a UUID"},
      {"UPDATE alignment_passes SET created_seq = -1", "alignment sequence is negative"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail_after(conn(), c.damage, [&] { return alignment::load_alignment(conn()); }), c.detail) << c.damage;
  }
  EXPECT_EQ(alignment::read_error(db::SqlError{1, "no such table"}),
            core::EngineError(core::EngineError::SessionCorrupt{"alignment tables could not be read"}));
}

TEST(AlignmentRowsBeforeKeptColumns, WordsLoadWithoutAKeptSpan) {
  TempDir dir;
  const auto path = dir / "session.sqlite";
  build_at(path, 11);
  Connection conn = open_plain(path);
  const std::string hash = std::string(64, 'a');
  exec(conn,
       "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, resampled, "
       "downmixed, track_order) VALUES ('" +
           studio_track(1).to_string() + "', '" + hash + "', 'A', 'a.wav', 'rq', 48000, 0, 0, 1)");
  exec(conn, "INSERT INTO transcripts VALUES ('" + transcript_id(1).to_string() + "', '" + studio_track(1).to_string() +
                 "', 'apple', 'en', NULL, 0, 0, 0)");
  exec(conn, "INSERT INTO alignment_passes VALUES (4, '" + studio_track(1).to_string() + "', '" +
                 transcript_id(1).to_string() + "', '" + hash + "', 'p', NULL, 'window', 'stored', 4, 0)");
  exec(conn,
       "INSERT INTO aligned_words VALUES (4, '{\"inserted\":{\"edit_id\":2}}', 1, NULL, NULL, NULL, NULL, 0, 9, 1)");
  ASSERT_EQ(column_names(conn, "aligned_words").size(), 10U);

  auto list = alignment::load_alignment(conn);
  ASSERT_TRUE(list.has_value()) << corrupt_detail(list);
  ASSERT_EQ(list->size(), 1U);
  EXPECT_EQ((*list)[0].created_seq, 4U);
  EXPECT_EQ((*list)[0].words,
            (std::vector<AlignmentRow>{AlignmentRow{TokenRef::inserted(core::EditId{2}), 1, std::nullopt, std::nullopt,
                                                    span(0, 9), std::nullopt}}));
}

}  // namespace
}  // namespace dravenil::session::testing
