#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/edits.h"
#include "db_fixture.h"
#include "dravenil-core/edit_payload.h"
#include "dravenil-core/json.h"
#include "project_fixture.h"

namespace dravenil::session::testing {
namespace {

const std::string kCut = "30000000-0000-4000-8000-000000000001";
const std::string kRequest = "30000000-0000-4000-8000-000000000002";
const std::string kBatch = "30000000-0000-4000-8000-000000000003";

class EditsLoad : public ProjectDatabase {
 protected:
  void insert(const std::string& seq, const std::string& request, const std::string& batch, const std::string& cut,
              const std::string& kind, const std::string& superseded,
              const std::string& payload = core::json::to_text(core::EditPayload{core::RemovePayload{}})) {
    exec(conn(), "PRAGMA ignore_check_constraints = 1");
    exec(conn(), "PRAGMA foreign_keys = 0");
    auto failed = try_run(conn(),
                          "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload, superseded_by_seq) "
                          "VALUES (CAST(?1 AS INTEGER), ?2, ?3, ?4, ?5, ?6, CAST(NULLIF(?7, '') AS INTEGER))",
                          {seq, request, batch, cut, kind, payload, superseded});
    ASSERT_FALSE(failed.has_value()) << *failed;
  }
};

TEST_F(EditsLoad, AnEmptyHistoryLoadsAsNoRows) {
  auto rows = db::edits::load_edits(conn());
  ASSERT_TRUE(rows.has_value()) << rows.error().message();
  EXPECT_TRUE(rows->empty());
}

TEST_F(EditsLoad, ReadsRowsInSequenceOrder) {
  insert("2", kRequest, kBatch, kCut, "remove", "");
  insert("1", "30000000-0000-4000-8000-000000000004", kBatch, kCut, "remove", "2");
  auto rows = db::edits::load_edits(conn());
  ASSERT_TRUE(rows.has_value()) << rows.error().message();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].seq, core::EditId{1});
  EXPECT_EQ((*rows)[0].superseded_by_seq, core::EditId{2});
  EXPECT_EQ((*rows)[1].request_id.to_string(), kRequest);
  EXPECT_EQ((*rows)[1].batch_id.to_string(), kBatch);
  ASSERT_TRUE((*rows)[1].cut_id.has_value());
  EXPECT_EQ((*rows)[1].cut_id->to_string(), kCut);
  EXPECT_EQ((*rows)[1].kind(), core::EditKind::remove);
}

TEST_F(EditsLoad, RefusesABadRowByItsColumn) {
  struct Case {
    std::string seq, request, batch, cut, kind, superseded;
    std::string detail;
  };
  const std::vector<Case> cases{
      {"-1", kRequest, kBatch, kCut, "remove", "", "edits.seq is negative"},
      {"1", kRequest, kBatch, kCut, "nudge", "", "edits.kind of edit 1 disagrees with its payload"},
      {"1", kRequest, kBatch, "cut", "remove", "", "edits.cut_id is not a UUID"},
      {"1", kRequest, kBatch, kCut, "remove", "-4", "edits.superseded_by_seq is negative"},
      {"1", "request", kBatch, kCut, "remove", "", "edits.request_id is not a UUID"},
      {"1", kRequest, "batch", kCut, "remove", "", "edits.batch_id is not a UUID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    exec(conn(), "DELETE FROM edits");
    insert(c.seq, c.request, c.batch, c.cut, c.kind, c.superseded);
    auto rows = db::edits::load_edits(conn());
    ASSERT_FALSE(rows.has_value()) << c.detail;
    EXPECT_EQ(rows.error(), core::EngineError(core::EngineError::SessionCorrupt{c.detail}));
  }
}

// The payload is judged before the ids beside it, and the sequence number
// before the payload.
TEST_F(EditsLoad, ChecksTheSequenceThenThePayloadBeforeTheIds) {
  insert("3", "request", "batch", kCut, "remove", "", "{not json");
  auto payload_first = db::edits::load_edits(conn());
  ASSERT_FALSE(payload_first.has_value());
  const auto* corrupt = payload_first.error().get_if<core::EngineError::SessionCorrupt>();
  ASSERT_NE(corrupt, nullptr);
  EXPECT_EQ(corrupt->detail.rfind("edits.payload of edit 3 does not decode (Syntax at line 1 column ", 0), 0u)
      << corrupt->detail;

  exec(conn(), "DELETE FROM edits");
  insert("-1", kRequest, kBatch, kCut, "remove", "", "{not json");
  auto seq_first = db::edits::load_edits(conn());
  ASSERT_FALSE(seq_first.has_value());
  EXPECT_EQ(seq_first.error(), core::EngineError(core::EngineError::SessionCorrupt{"edits.seq is negative"}));
}

}  // namespace
}  // namespace dravenil::session::testing
