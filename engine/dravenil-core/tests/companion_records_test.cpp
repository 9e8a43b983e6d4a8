#include "dravenil-core/companion_records.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

using dravenil::test::request;

const PlanBasis basis{EditId{7}, Revision{3}};

CompanionRecord companion_record(std::uint8_t id, std::vector<std::string> files) {
  return CompanionRecord{request(id), 1700000000, std::move(files), basis, 42};
}

TEST(CompanionRecordsFold, SplitsWrittenFilesIntoTranscriptsAndChapters) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> transcripts;  // empty: no record
    std::vector<std::string> chapters;
  };
  const std::vector<Case> cases{
      {{"/x/Episode.vtt", "/x/Episode.txt", "/x/Episode.chapters.json", "/x/Episode.m4a"},
       {"Episode.vtt", "Episode.txt"},
       {"Episode.chapters.json"}},
      {{".chapters.json", "notes.md"}, {}, {".chapters.json"}},
      {{"a/b/c.srt", "d.json", "plain"}, {"c.srt", "d.json"}, {}},
      {{"/x/Episode.m4a"}, {}, {}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    auto folded = CompanionRecords{}.with_export(request(1), 99, c.paths, basis, 5);
    if (c.transcripts.empty()) {
      EXPECT_FALSE(folded.transcripts) << c.paths.size();
    } else {
      ASSERT_TRUE(folded.transcripts);
      EXPECT_EQ(*folded.transcripts, (CompanionRecord{request(1), 99, c.transcripts, basis, 5}));
    }
    if (c.chapters.empty()) {
      EXPECT_FALSE(folded.chapters);
    } else {
      ASSERT_TRUE(folded.chapters);
      EXPECT_EQ(folded.chapters->files, c.chapters);
    }
  }
}

TEST(CompanionRecordsFold, ReplacesASideOnlyForANewRequestThatWroteIt) {
  const CompanionRecords current{companion_record(1, {"A.vtt", "A.srt"}), companion_record(1, {"A.chapters.json"})};

  // Audio only: both sides stay.
  EXPECT_EQ(current.with_export(request(2), 5, {"/o/A.m4a"}, basis, 1), current);

  // A new request with a shorter transcript list replaces that side only.
  auto next = current.with_export(request(2), 5, {"/o/B.txt"}, PlanBasis{EditId{9}, Revision{4}}, 1);
  EXPECT_EQ(next.transcripts, (CompanionRecord{request(2), 5, {"B.txt"}, PlanBasis{EditId{9}, Revision{4}}, 1}));
  EXPECT_EQ(next.chapters, current.chapters);

  // The same request again changes nothing, even with other files.
  EXPECT_EQ(current.with_export(request(1), 5, {"/o/C.vtt", "/o/C.chapters.json"}, basis, 1), current);
}

TEST(CompanionRecordsStaleness, AnyChangeOfCursorOrSourcesMakesARecordStale) {
  const auto current = companion_record(1, {"A.vtt"});  // cursor 7, sources 42
  EXPECT_FALSE(is_stale(current, EditId{7}, 42));
  EXPECT_TRUE(is_stale(current, EditId{8}, 42));
  EXPECT_TRUE(is_stale(current, EditId{6}, 42));
  EXPECT_TRUE(is_stale(current, EditId{7}, 43));
  // The transcript revision alone does not decide.
  auto other_revision = current;
  other_revision.basis.transcript_revision = Revision{99};
  EXPECT_FALSE(is_stale(other_revision, EditId{7}, 42));
  EXPECT_FALSE(is_stale(std::nullopt, EditId{8}, 43));
}

TEST(CompanionRecordsJson, WritesMembersInOrderWithNullForAbsent) {
  const CompanionRecords records{companion_record(1, {"A.vtt", "A.txt"}), std::nullopt};
  EXPECT_EQ(json::to_text(records), R"({"transcripts":{"request_id":"00000000-0000-0000-0000-000000000001",)"
                                    R"("written_at":1700000000,"files":["A.vtt","A.txt"],)"
                                    R"("basis":{"cursor":7,"transcript_revision":3},"sources":42},"chapters":null})");
  EXPECT_EQ(json::to_text(CompanionRecords{}), R"({"transcripts":null,"chapters":null})");
}

TEST(CompanionRecordsJson, RoundTrips) {
  const std::vector<CompanionRecords> values{
      {},
      {companion_record(1, {"A.vtt"}), companion_record(2, {"A.chapters.json"})},
      {std::nullopt, companion_record(3, {})},
  };
  for (const auto& value : values) {
    auto back = json::from_text<CompanionRecords>(json::to_text(value));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, value);
  }
}

TEST(CompanionRecordsJson, LimitedIsWrittenOnlyWhenSetAndReadsAsUnsetWhenAbsent) {
  CompanionRecord limited = companion_record(1, {"A.vtt"});
  limited.limited = true;
  const std::string text = json::to_text(limited);
  EXPECT_TRUE(text.ends_with(R"("sources":42,"limited":true})")) << text;
  EXPECT_EQ(json::from_text<CompanionRecord>(text), limited);
  const std::string plain = json::to_text(companion_record(1, {"A.vtt"}));
  EXPECT_EQ(plain.find("limited"), std::string::npos);
  EXPECT_EQ(json::from_text<CompanionRecord>(plain)->limited, false);
  // A new export's record starts unlimited even over a limited one.
  const CompanionRecords before{limited, std::nullopt};
  EXPECT_FALSE(before.with_export(request(2), 5, {"B.vtt"}, basis, 1).transcripts->limited);
  EXPECT_TRUE(before.with_export(request(1), 5, {"B.vtt"}, basis, 1).transcripts->limited);
}

const std::string one_record = R"({"request_id":"00000000-0000-0000-0000-000000000001","written_at":1,)"
                               R"("files":["/x/E.vtt","E.chapters.json","E.m4a"],)"
                               R"("basis":{"cursor":2,"transcript_revision":3},"sources":4})";

TEST(CompanionRecordsJson, ReadersRefuseWhatTheirRulesRefuse) {
  struct Case {
    std::string text;
    bool as_records;
    bool as_record;
  };
  const std::vector<Case> cases{
      {R"({"transcripts":null})", true, false},
      {R"({})", true, false},
      {R"({"chapters":null,"transcripts":null})", true, false},
      // The records reader refuses members it does not know.
      {R"({"transcripts":null,"extra":1})", false, false},
      {R"({"transcripts":null,"transcripts":null})", false, false},
      {R"({"transcripts":5})", false, false},
      // Objects only, not the array form of a record.
      {"[]", false, false},
      {"[null,null]", false, false},
      {R"(["00000000-0000-0000-0000-000000000001",1,[],[2,3],4])", false, false},
      // The single record ignores unknown members and requires the others.
      {one_record, false, true},
      {one_record.substr(0, one_record.size() - 1) + R"(,"later":true})", false, true},
      {R"({"request_id":"00000000-0000-0000-0000-000000000001","written_at":1,"files":[],)"
       R"("basis":{"cursor":2},"sources":4})",
       false, false},
      {R"({"request_id":"00000000-0000-0000-0000-000000000001","written_at":1,"files":[],)"
       R"("basis":{"cursor":2,"transcript_revision":3,"cursor":2},"sources":4})",
       false, false},
      {R"({"request_id":"not-a-uuid","written_at":1,"files":[],)"
       R"("basis":{"cursor":2,"transcript_revision":3},"sources":4})",
       false, false},
      {R"({"request_id":"00000000-0000-0000-0000-000000000001","written_at":-1,"files":[],)"
       R"("basis":{"cursor":2,"transcript_revision":3},"sources":4})",
       false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::from_text<CompanionRecords>(c.text).has_value(), c.as_records) << c.text;
    EXPECT_EQ(json::from_text<CompanionRecord>(c.text).has_value(), c.as_record) << c.text;
  }
}

TEST(StoredCompanions, ReadsNullRecordsAndTheOlderSingleRecord) {
  EXPECT_EQ(read_stored_companions(std::nullopt), CompanionRecords{});
  EXPECT_EQ(read_stored_companions(R"({"transcripts":null})"), CompanionRecords{});

  const CompanionRecords stored{companion_record(1, {"A.vtt"}), companion_record(2, {"A.chapters.json"})};
  EXPECT_EQ(read_stored_companions(json::to_text(stored)), stored);

  // The older form: one record whose files are split by name.
  const PlanBasis old_basis{EditId{2}, Revision{3}};
  EXPECT_EQ(read_stored_companions(one_record),
            (CompanionRecords{CompanionRecord{request(1), 1, {"E.vtt"}, old_basis, 4},
                              CompanionRecord{request(1), 1, {"E.chapters.json"}, old_basis, 4}}));
}

TEST(StoredCompanions, TextThatIsNeitherFormIsACorruptSession) {
  for (std::string_view text : {R"({"transcripts":null,"extra":1})", "", "null", "not json", R"({"transcripts":{}})"}) {
    auto read = read_stored_companions(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), EngineError(EngineError::SessionCorrupt{"session.last_companions is not a record"}))
        << text;
  }
}

}  // namespace
}  // namespace dravenil::core
