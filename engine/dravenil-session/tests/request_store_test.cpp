// The request-id store: stored results, what an id was used for, and the decision
// a command takes on a repeated id.

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/requests.h"
#include "db_fixture.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/json.h"
#include "project_fixture.h"
#include "temp_dir.h"
#include "transcript/requests.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::RequestId;
using db::Database;
using db::requests::RequestRow;
using transcript::RequestKind;
namespace store = db::requests;
namespace check = transcript::requests;

// A stored result of the shape of the "begin" command's.
struct BeginResult {
  core::JobId job_id;
};
core::json::Result<BeginResult> from_json(const core::json::Node& node, std::type_identity<BeginResult>) {
  core::json::ObjectReader r(node, "struct BeginResult");
  auto job = r.get<core::JobId>("job_id");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return BeginResult{*job};
}

// The result of commands that answer nothing but success.
struct Applied {};
void to_json(core::json::Value& out, const Applied&) { core::json::set_object(out); }

RequestId id_of(const char* text) { return *RequestId::parse(text); }

const RequestId kFirst = id_of("00000000-0000-4000-8000-000000000001");
const RequestId kSecond = id_of("00000000-0000-4000-8000-000000000002");

core::EditPayload correct_payload() {
  core::CorrectPayload p;
  p.track_id = core::TrackId(*core::Uuid::parse("10000000-0000-5000-8000-000000000000"));
  p.start = core::Frames{0};
  p.end = core::Frames{10};
  p.original = "teh";
  p.text = "the";
  return p;
}

core::EditPayload cut_payload() {
  return core::CutPayload{core::Cut{core::Frames{0}, core::Frames{100}, core::Frames{10}}};
}

class RequestStore : public ProjectDatabase {
 protected:
  void store_result(const RequestId& id, std::string_view kind, std::string_view json) {
    auto tx = db->transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(store::insert_request_json(*tx, id, kind, json).has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }

  void record_import(const RequestId& id) {
    exec(conn(),
         "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, track_order)"
         " VALUES ('20000000-0000-5000-8000-000000000000', 'h', 'n', 'm', 'r', 48000, 1)");
    ASSERT_FALSE(try_run(conn(), "INSERT INTO import_requests VALUES (?1, '20000000-0000-5000-8000-000000000000')",
                         {id.to_string()}));
  }

  std::int64_t count(const char* table) { return scalar(conn(), std::string("SELECT count(*) FROM ") + table); }

  core::History history;
};

TEST_F(RequestStore, FindsAStoredRowOrNothing) {
  auto none = store::find_request(conn(), kFirst);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  store_result(kFirst, "begin", R"({"job_id":"30000000-0000-4000-8000-000000000000"})");
  auto row = store::find_request(conn(), kFirst);
  ASSERT_TRUE(row.has_value() && row->has_value());
  EXPECT_EQ(**row, (RequestRow{"begin", R"({"job_id":"30000000-0000-4000-8000-000000000000"})"}));
  auto decoded = (*row)->decode<BeginResult>(kFirst);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->job_id.to_string(), "30000000-0000-4000-8000-000000000000");
}

TEST_F(RequestStore, ARowThatDoesNotReadBackIsCorrupt) {
  const EngineError unreadable =
      EngineError::SessionCorrupt{"requests row 00000000-0000-4000-8000-000000000001 does not read back"};
  store_result(kFirst, "settings", "{\"a\":\"\xff\xfe\"}");  // not UTF-8
  EXPECT_EQ(store::find_request(conn(), kFirst).error(), unreadable);
  EXPECT_EQ(store::request_use(conn(), kFirst).error(), unreadable);

  exec(conn(), "DROP TABLE requests");
  EXPECT_EQ(store::find_request(conn(), kFirst).error(), unreadable);
}

TEST_F(RequestStore, AStoredResultThatDoesNotDecodeNamesWhereItStopped) {
  store_result(kFirst, "begin", R"({"job_id":5})");
  auto row = store::find_request(conn(), kFirst);
  ASSERT_TRUE(row.has_value() && row->has_value());
  auto decoded = (*row)->decode<BeginResult>(kFirst);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(), EngineError(EngineError::SessionCorrupt{
                                 "requests.result of 00000000-0000-4000-8000-000000000001 does not decode "
                                 "(Data at line 1 column 11)"}));

  store_result(kSecond, "begin", R"({"job_id":)");
  auto cut_short = (*store::find_request(conn(), kSecond))->decode<BeginResult>(kSecond);
  ASSERT_FALSE(cut_short.has_value());
  EXPECT_NE(cut_short.error().message().find("does not decode (Eof at line 1 column"), std::string::npos)
      << cut_short.error().message();
}

TEST_F(RequestStore, UseIsLookedUpInRequestsThenEditsThenImports) {
  const RequestId edit_id = id_of("00000000-0000-4000-8000-0000000000e1");
  const RequestId import_id = id_of("00000000-0000-4000-8000-0000000000a1");
  store_result(kFirst, "settings", "{}");
  ASSERT_FALSE(try_run(
      conn(), "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES (?1, ?1, 'c', 'cut', '{}')",
      {edit_id.to_string()}));
  record_import(import_id);

  EXPECT_EQ(store::request_use(conn(), kFirst), store::RequestUse(store::Stored{RequestRow{"settings", "{}"}}));
  EXPECT_EQ(store::request_use(conn(), edit_id), store::RequestUse(store::UsedByEdit{}));
  EXPECT_EQ(store::request_use(conn(), import_id), store::RequestUse(store::UsedByImport{}));
  EXPECT_EQ(store::request_use(conn(), kSecond), store::RequestUse(store::NotUsed{}));
}

TEST_F(RequestStore, ACommandsIdIsFoundThroughTheBatchItsRowsBelongTo) {
  // Rows of one command: ids of their own, the command's id as their batch.
  const RequestId command = id_of("00000000-0000-4000-8000-0000000000b1");
  for (const char* row : {"00000000-0000-4000-8000-0000000000c1", "00000000-0000-4000-8000-0000000000c2"}) {
    ASSERT_FALSE(try_run(
        conn(), "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES (?1, ?2, 'c', 'cut', '{}')",
        {std::string(row), command.to_string()}));
  }
  EXPECT_EQ(store::request_use(conn(), command), store::RequestUse(store::UsedByEdit{}));
  EXPECT_EQ(store::request_use(conn(), id_of("00000000-0000-4000-8000-0000000000c1")),
            store::RequestUse(store::UsedByEdit{}));
}

TEST_F(RequestStore, InsertWritesCompactJsonAndRefusesASecondRecord) {
  auto tx = db->transaction();
  ASSERT_TRUE(store::insert_request(*tx, kFirst, "settings", Applied{}).has_value());
  auto twice = store::insert_request(*tx, kFirst, "settings", Applied{});
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().message, "UNIQUE constraint failed: requests.request_id");
  ASSERT_TRUE(tx->commit().has_value());
  EXPECT_EQ(text_value(conn(), "SELECT result FROM requests"), "{}");
}

// One command's commit: its edit row, its cut source and its stored result.
std::optional<std::string> write_command(db::Transaction& tx, const RequestId& id) {
  if (auto f =
          try_run(tx.conn(),
                  "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES (?1, ?1, 'c1', 'cut', '{}')",
                  {id.to_string()})) {
    return f;
  }
  if (auto f = try_run(tx.conn(), "INSERT INTO cut_sources VALUES ('c1', 'run', 'words', '[]', '[]', '[]', NULL)")) {
    return f;
  }
  auto stored =
      store::insert_request_json(tx, id, "cut_tokens", R"({"batch":null,"runs":[],"skipped":[],"epoch_retries":0})");
  if (!stored) return stored.error().message;
  return std::nullopt;
}

TEST_F(RequestStore, AResultIsKeptExactlyWhenItsChangeIs) {
  {
    auto tx = db->transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_EQ(write_command(*tx, kFirst), std::nullopt);
    tx->rollback();  // half-way: everything written, nothing committed
  }
  EXPECT_EQ(count("edits") + count("cut_sources") + count("requests"), 0);
  EXPECT_EQ(store::request_use(conn(), kFirst), store::RequestUse(store::NotUsed{}));

  {
    auto tx = db->transaction();
    ASSERT_EQ(write_command(*tx, kFirst), std::nullopt);
    // Dropped without commit: the same as a failure on the way.
  }
  EXPECT_EQ(count("edits") + count("cut_sources") + count("requests"), 0);

  {
    auto tx = db->transaction();
    ASSERT_EQ(write_command(*tx, kFirst), std::nullopt);
    ASSERT_TRUE(tx->commit().has_value());
  }
  EXPECT_EQ(count("edits"), 1);
  EXPECT_EQ(count("cut_sources"), 1);
  EXPECT_EQ(count("requests"), 1);

  // A second record of the same id fails on the stored result, after the change
  // was written; the caller rolls the whole command back.
  {
    exec(conn(), "DELETE FROM cut_sources");
    auto tx = db->transaction();
    auto failure = try_run(tx->conn(), "INSERT INTO cut_sources VALUES ('c2', 'run', 'words', '[]', '[]', '[]', NULL)");
    ASSERT_EQ(failure, std::nullopt);
    auto stored = store::insert_request_json(*tx, kFirst, "cut_tokens", "{}");
    ASSERT_FALSE(stored.has_value());
  }
  EXPECT_EQ(count("cut_sources"), 0);
  EXPECT_EQ(text_value(conn(), "SELECT kind FROM requests"), "cut_tokens");
}

TEST_F(RequestStore, ARepeatedCommandIsAnsweredFromItsStoredResult) {
  auto first = check::earlier(conn(), history, kFirst, RequestKind::settings);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(std::holds_alternative<check::Fresh>(*first));

  store_result(kFirst, "settings", core::json::to_text(Applied{}));
  const std::string before = dump(conn(), "requests", {"request_id", "kind", "result"});
  auto again = check::earlier(conn(), history, kFirst, RequestKind::settings);
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(std::holds_alternative<check::Stored>(*again));
  EXPECT_EQ(std::get<check::Stored>(*again).row.result, "{}");
  EXPECT_EQ(dump(conn(), "requests", {"request_id", "kind", "result"}), before);
}

TEST_F(RequestStore, AnIdStoredByAnotherCommandIsRefused) {
  store_result(kFirst, "begin", R"({"job_id":"30000000-0000-4000-8000-000000000000"})");
  store_result(kSecond, "Settings", "{}");
  const std::string before = dump(conn(), "requests", {"request_id", "kind", "result"});
  struct Case {
    RequestId id;
    RequestKind kind;
  };
  for (const Case c : {Case{kFirst, RequestKind::settings}, Case{kFirst, RequestKind::correct},
                       Case{kSecond, RequestKind::settings}}) {
    auto decided = check::earlier(conn(), history, c.id, c.kind);
    ASSERT_FALSE(decided.has_value());
    EXPECT_EQ(decided.error(), EngineError(EngineError::RequestIdReused{c.id}));
    EXPECT_EQ(decided.error().message(), "request id " + c.id.to_string() + " was already used by a different command");
  }
  EXPECT_EQ(dump(conn(), "requests", {"request_id", "kind", "result"}), before);
}

TEST_F(RequestStore, HistoryCommandsAreAnsweredFromTheirBatch) {
  history.append(kFirst, {{std::nullopt, correct_payload()}, {std::nullopt, correct_payload()}});
  auto again = check::earlier(conn(), history, kFirst, RequestKind::correct);
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(std::holds_alternative<check::Batch>(*again));
  const auto rows = std::get<check::Batch>(*again).rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind(), core::EditKind::correct);
  EXPECT_EQ(rows[1].batch_id, kFirst);

  // The same batch does not answer any other kind, nor a stored-result command.
  for (const auto kind : {RequestKind::insert, RequestKind::participant, RequestKind::cut_tokens, RequestKind::settings,
                          RequestKind::dismiss_sound}) {
    auto decided = check::earlier(conn(), history, kFirst, kind);
    ASSERT_FALSE(decided.has_value()) << core::to_name(kind);
    EXPECT_TRUE(decided.error().is<EngineError::RequestIdReused>());
  }

  const core::CutId cut = core::CutId::make();
  history.append(kSecond, {{cut, cut_payload()}});
  auto cut_batch = check::earlier(conn(), history, kSecond, RequestKind::correct);
  ASSERT_FALSE(cut_batch.has_value());
  EXPECT_EQ(cut_batch.error(), EngineError(EngineError::RequestIdReused{kSecond}));
}

TEST_F(RequestStore, AnIdHeldOnlyByAnImportIsRefusedByEveryKind) {
  record_import(kFirst);
  for (const auto kind : core::enum_values<RequestKind>()) {
    auto decided = check::earlier(conn(), history, kFirst, kind);
    ASSERT_FALSE(decided.has_value()) << core::to_name(kind);
    EXPECT_EQ(decided.error(), EngineError(EngineError::RequestIdReused{kFirst}));
  }
}

TEST_F(RequestStore, AnIdInEditsOutsideAnyBatchIsFresh) {
  ASSERT_FALSE(try_run(
      conn(), "INSERT INTO edits (request_id, batch_id, cut_id, kind, payload) VALUES (?1, 'b', 'c', 'cut', '{}')",
      {kFirst.to_string()}));
  auto decided = check::earlier(conn(), history, kFirst, RequestKind::correct);
  ASSERT_TRUE(decided.has_value());
  EXPECT_TRUE(std::holds_alternative<check::Fresh>(*decided));
}

TEST_F(RequestStore, UnusedByEditsAcceptsOnlyCutBatches) {
  EXPECT_TRUE(check::require_unused_by_edits(conn(), history, kFirst).has_value());

  const core::CutId cut = core::CutId::make();
  history.append(kFirst, {{cut, cut_payload()}});
  EXPECT_TRUE(check::require_unused_by_edits(conn(), history, kFirst).has_value());

  history.append(kSecond, {{std::nullopt, correct_payload()}});
  EXPECT_EQ(check::require_unused_by_edits(conn(), history, kSecond).error(),
            EngineError(EngineError::RequestIdReused{kSecond}));

  const RequestId stored = id_of("00000000-0000-4000-8000-000000000003");
  store_result(stored, "settings", "{}");
  EXPECT_EQ(check::require_unused_by_edits(conn(), history, stored).error(),
            EngineError(EngineError::RequestIdReused{stored}));
}

}  // namespace
}  // namespace dravenil::session::testing
