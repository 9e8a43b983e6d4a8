// The kept ranges of cut runs: one JSON text on every cut-source row of a run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/cut_sources.h"
#include "db/kept.h"
#include "db_fixture.h"
#include "dravenil-testing/ids.h"
#include "project_fixture.h"
#include "row_faults.h"

namespace dravenil::session::testing {
namespace {

using core::Frames;
using core::transcript::RecordedToken;
using core::transcript::membership::CutSource;
using core::transcript::membership::KeptSource;

const core::TranscriptId kTranscript = *core::TranscriptId::parse("71000000-0000-4000-8000-000000000000");

using dravenil::test::cut_id;

class KeptRows : public ProjectDatabase {
 protected:
  void cut(int id, int run) {
    CutSource source;
    source.cut_id = cut_id(id);
    source.run_id = cut_id(run);
    auto done = db::cut_sources::insert_cut_source(conn(), source);
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  void write(const KeptSource& kept) {
    auto done = db::kept::write_kept(conn(), kept);
    ASSERT_TRUE(done.has_value()) << done.error().message;
  }
  std::vector<KeptSource> load() {
    auto list = db::kept::load_kept(conn());
    EXPECT_TRUE(list.has_value()) << corrupt_detail(list);
    return list.value_or(std::vector<KeptSource>{});
  }
};

TEST_F(KeptRows, OneSourcePerRunWithAStoredText) {
  cut(1, 1);
  cut(2, 1);
  cut(3, 3);
  cut(4, 4);  // a run that kept nothing it stored: NULL, no source
  const KeptSource first{{RecordedToken{core::TokenRef::engine(kTranscript, 2), Frames{10}, Frames{20}},
                          RecordedToken{core::PauseRef{Frames{20}, Frames{90}}, Frames{20}, Frames{90}}},
                         cut_id(1)};
  const KeptSource empty{{}, cut_id(3)};
  write(empty);
  write(first);

  EXPECT_EQ(text_value(conn(), "SELECT kept FROM cut_sources WHERE cut_id = '" + cut_id(2).to_string() + "'"),
            R"([[{"token":{"engine":{"transcript_id":")" + kTranscript.to_string() +
                R"(","index":2}}},10,20],[{"pause":{"start":20,"end":90}},20,90]])");
  EXPECT_EQ(text_value(conn(), "SELECT kept FROM cut_sources WHERE cut_id = '" + cut_id(3).to_string() + "'"), "[]");
  EXPECT_EQ(load(), (std::vector<KeptSource>{first, empty}));
}

TEST_F(KeptRows, WritingReplacesTheTextOfEveryRowOfTheRun) {
  cut(1, 1);
  write(KeptSource{{RecordedToken{core::SoundRef{Frames{1}, Frames{2}}, Frames{1}, Frames{2}}}, cut_id(1)});
  cut(2, 1);  // a later batch of the same run
  const KeptSource latest{{RecordedToken{core::TokenRef::inserted(core::EditId{5}), Frames{7}, Frames{8}}}, cut_id(1)};
  write(latest);
  EXPECT_EQ(scalar(conn(), "SELECT count(DISTINCT kept) FROM cut_sources"), 1);
  EXPECT_EQ(scalar(conn(), "SELECT count(*) FROM cut_sources WHERE kept IS NOT NULL"), 2);
  EXPECT_EQ(load(), std::vector<KeptSource>{latest});
  // A run with no rows yet: nothing changes and nothing fails.
  write(KeptSource{{}, cut_id(9)});
  EXPECT_EQ(load(), std::vector<KeptSource>{latest});
}

TEST_F(KeptRows, DamagedTextsFailTheWholeLoad) {
  cut(1, 1);
  write(KeptSource{{}, cut_id(1)});
  loosen(conn(), "cut_sources", "cut_id, run_id, kind, refs, ranges, texts, kept");
  const std::string pause = R"({"pause":{"start":1,"end":2}})";
  struct Case {
    std::string values;  // run_id, kept
    std::string detail;
  };
  const std::vector<Case> cases{
      {"'" + cut_id(2).to_string() + "', '[[" + pause + ",5,5]]'", "cut_sources.kept range is invalid"},
      {"'" + cut_id(2).to_string() + "', '[[" + pause + ",6,5]]'", "cut_sources.kept range is invalid"},
      {"'" + cut_id(2).to_string() + "', '[[" + pause + ",-1,5]]'", "cut_sources.kept is invalid"},
      {"'" + cut_id(2).to_string() + "', '[[" + pause + ",1]]'", "cut_sources.kept is invalid"},
      {"'" + cut_id(2).to_string() + "', '{}'", "cut_sources.kept is invalid"},
      {"'" + cut_id(2).to_string() + "', 7", "cut_sources.kept could not be read"},
      {"3, '[]'", "cut_sources.kept could not be read"},
      // The text is checked before the run id.
      {"'run', '[[" + pause + ",5,5]]'", "cut_sources.kept range is invalid"},
      {"'run', '[]'", "cut_sources.run_id is not a UUID"},
  };
  for (const auto& c : cases) {
    exec(conn(), "DELETE FROM cut_sources WHERE rowid > 1");
    exec(conn(), "INSERT INTO cut_sources (cut_id, run_id, kept) VALUES ('c2', " + c.values + ")");
    EXPECT_EQ(corrupt_detail(db::kept::load_kept(conn())), c.detail) << c.values;
  }
}

}  // namespace
}  // namespace dravenil::session::testing
