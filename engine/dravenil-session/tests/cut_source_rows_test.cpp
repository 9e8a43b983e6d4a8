// The cut-source rows: what each cut was made from, written by the batch commit,
// rewritten when a re-transcription carries the references over, read at open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/cut_sources.h"
#include "db_fixture.h"
#include "dravenil-testing/ids.h"
#include "project_fixture.h"
#include "row_faults.h"

namespace dravenil::session::testing {
namespace {

using core::CutSourceKind;
using core::Frames;
using core::transcript::membership::CutSource;
namespace cut_sources = db::cut_sources;

const core::TranscriptId kTranscript = *core::TranscriptId::parse("71000000-0000-4000-8000-000000000000");

using dravenil::test::cut_id;

CutSource source(int cut, int run, CutSourceKind kind) {
  CutSource s;
  s.cut_id = cut_id(cut);
  s.run_id = cut_id(run);
  s.kind = kind;
  return s;
}

class CutSourceRows : public ProjectDatabase {
 protected:
  void insert(const CutSource& s) {
    auto done = cut_sources::insert_cut_source(conn(), s);
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  std::vector<CutSource> load() {
    auto list = cut_sources::load_cut_sources(conn());
    EXPECT_TRUE(list.has_value()) << corrupt_detail(list);
    return list ? *list : std::vector<CutSource>{};
  }
};

TEST_F(CutSourceRows, RoundTripInInsertionOrderWithBareKindNames) {
  CutSource words = source(9, 9, CutSourceKind::words);
  words.refs = {core::TokenRef::engine(kTranscript, 3), core::TokenRef::inserted(core::EditId{12}),
                core::SoundRef{Frames{5}, Frames{8}}};
  words.ranges = {{Frames{100}, Frames{200}}, {Frames{200}, Frames{250}}};
  words.texts = {"hello", "there", "[laugh]", "extra"};  // the lists need not agree in length
  CutSource pause = source(1, 9, CutSourceKind::pause);
  pause.refs = {core::PauseRef{Frames{300}, Frames{900}}};
  pause.ranges = {{Frames{300}, Frames{900}}};
  // Inserted with the larger cut id first: loading follows insertion, not ids.
  insert(words);
  insert(pause);

  EXPECT_EQ(dump(conn(), "cut_sources", {"kind", "ranges", "texts", "kept"}),
            "'words'|'[[100,200],[200,250]]'|'[\"hello\",\"there\",\"[laugh]\",\"extra\"]'|NULL\n"
            "'pause'|'[[300,900]]'|'[]'|NULL\n");
  EXPECT_EQ(text_value(conn(), "SELECT refs FROM cut_sources WHERE kind = 'pause'"),
            R"([{"pause":{"start":300,"end":900}}])");
  EXPECT_EQ(load(), (std::vector<CutSource>{words, pause}));
}

TEST_F(CutSourceRows, EncodeGivesTheFourColumnTexts) {
  CutSource mixed = source(1, 1, CutSourceKind::mixed);
  mixed.refs = {core::TokenRef::inserted(core::EditId{4})};
  mixed.ranges = {{Frames{10}, Frames{20}}};
  mixed.texts = {"ok"};
  EXPECT_EQ(
      cut_sources::encode(mixed),
      (cut_sources::EncodedCutSource{"mixed", R"([{"token":{"inserted":{"edit_id":4}}}])", "[[10,20]]", R"(["ok"])"}));
}

TEST_F(CutSourceRows, UpdateRewritesTheListsButNotTheKind) {
  CutSource filler = source(1, 1, CutSourceKind::filler);
  filler.refs = {core::TokenRef::engine(kTranscript, 0)};
  filler.ranges = {{Frames{0}, Frames{10}}};
  filler.texts = {"um"};
  insert(filler);

  CutSource carried = filler;
  carried.kind = CutSourceKind::words;
  carried.refs = {core::TokenRef::engine(kTranscript, 7)};
  carried.ranges = {{Frames{70}, Frames{80}}};
  carried.texts = {"uh"};
  ASSERT_TRUE(cut_sources::update_cut_source(conn(), carried).has_value());
  // A cut that has no row: nothing is written and nothing fails.
  ASSERT_TRUE(cut_sources::update_cut_source(conn(), source(2, 1, CutSourceKind::pause)).has_value());

  carried.kind = CutSourceKind::filler;
  EXPECT_EQ(load(), std::vector<CutSource>{carried});
}

TEST_F(CutSourceRows, InsertingACutTwiceIsTheDatabasesError) {
  insert(source(1, 1, CutSourceKind::words));
  auto again = cut_sources::insert_cut_source(conn(), source(1, 1, CutSourceKind::pause));
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().primary(), 19);  // SQLITE_CONSTRAINT
}

TEST_F(CutSourceRows, EmptyTableAndEmptyLists) {
  EXPECT_TRUE(load().empty());
  exec(conn(),
       "INSERT INTO cut_sources (cut_id, run_id, kind, refs, ranges, texts) VALUES "
       "('C0000000-0000-4000-8000-000000000001', 'c0000000000040008000000000000001', 'sound', '[]', '[]', '[]')");
  EXPECT_EQ(load(), std::vector<CutSource>{source(1, 1, CutSourceKind::sound)});
}

TEST_F(CutSourceRows, DamagedValuesFailTheWholeLoad) {
  // A good row first: a fault in a later row still returns no list.
  insert(source(1, 1, CutSourceKind::words));
  loosen(conn(), "cut_sources", "cut_id, run_id, kind, refs, ranges, texts, kept");
  const std::string id = "c0000000-0000-4000-8000-000000000002";
  const std::string upper = "C0000000-0000-4000-8000-000000000002";
  struct Case {
    std::string values;  // cut_id, run_id, kind, refs, ranges, texts
    std::string detail;
  };
  const std::vector<Case> cases{
      {"'" + id + "', 'run', 'words', '[]', '[]', '[]'", "cut_sources.run_id is not a UUID"},
      {"'c2', '" + id + "', 'words', '[]', '[]', '[]'", "cut_sources.cut_id is not a UUID"},
      {"7, '" + id + "', 'words', '[]', '[]', '[]'", "cut_sources does not read back: "},
      {"'" + id + "', NULL, 'words', '[]', '[]', '[]'", "cut_sources does not read back: "},
      // Texts name the cut in its written form, whatever the row holds.
      {"'" + upper + "', '" + id + "', 'Words', '[]', '[]', '[]'",
       "cut_sources.kind of " + id + " does not decode (Data at line 1 column 7)"},
      {"'" + id + "', '" + id + "', 'pause', '5', '[]', '[]'",
       "cut_sources.refs of " + id + " does not decode (Data at line 1 column 1)"},
      {"'" + id + "', '" + id + "', 'pause', '[]', '[[1,-2]]', '[]'",
       "cut_sources.ranges of " + id + " does not decode (Data at line 1 column 6)"},
      {"'" + id + "', '" + id + "', 'pause', '[]', '[[1,2,3]]', '[]'",
       "cut_sources.ranges of " + id + " does not decode (Data at line 1 column 8)"},
      {"'" + id + "', '" + id + "', 'pause', '[]', '[]', '[\"a\"'",
       "cut_sources.texts of " + id + " does not decode (Eof at line 1 column 4)"},
      {"'" + id + "', '" + id + "', 'pause', '[]', '[]', NULL", "cut_sources.texts of " + id + " is not text"},
      {"'" + id + "', '" + id + "', 'pause', '[]', 3, '[]'", "cut_sources.ranges of " + id + " is not text"},
      {"'" + id + "', '" + id + "', X'22', '[]', '[]', '[]'", "cut_sources.kind of " + id + " is not text"},
      {"'" + id + "', '" + id + "', 'pause', CAST(X'5BFF5D' AS TEXT), '[]', '[]'",
       "cut_sources.refs of " + id + " is not text"},
  };
  for (const auto& c : cases) {
    exec(conn(), "DELETE FROM cut_sources WHERE rowid > 1");
    exec(conn(), "INSERT INTO cut_sources (cut_id, run_id, kind, refs, ranges, texts) VALUES (" + c.values + ")");
    const std::string detail = corrupt_detail(cut_sources::load_cut_sources(conn()));
    EXPECT_TRUE(detail_matches(detail, c.detail)) << c.values << " gave " << detail;
  }
}

}  // namespace
}  // namespace dravenil::session::testing
