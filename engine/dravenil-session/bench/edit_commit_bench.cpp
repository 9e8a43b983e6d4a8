// The latency of one edit commit as a cut command writes it: an edits row, its cut
// source and the command's stored result, in one write transaction of the WAL
// database with full synchronous commits. Real time is what counts (the commit
// waits for the disk), so it is reported in milliseconds of wall time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_dir.h"
#include "db/database.h"
#include "db/requests.h"
#include "db/statement.h"
#include "dravenil-core/ids.h"

namespace {

using dravenil::core::RequestId;
using dravenil::core::Uuid;
using dravenil::session::db::Database;
using dravenil::session::db::Statement;

constexpr const char* kPayload = R"({"cut":{"start":1234567,"end":1240000,"fade":480},"hint":"asr"})";
constexpr const char* kResult =
    R"({"batch":"6ba7b810-9dad-41d1-80b4-00c04fd430c8","runs":[{"cut":"6ba7b811-9dad-41d1-80b4-00c04fd430c8"}],"skipped":[],"epoch_retries":0})";

void BM_EditCommit(benchmark::State& state) {
  BenchDir dir("dravenil-edit-commit");
  auto made = Database::create_with(dir.path() / "session.sqlite", Uuid::random(), "Bench",
                                    dravenil::session::db::migrate::steps());
  if (!made) {
    state.SkipWithError(made.error().message().c_str());
    return;
  }
  Database db = std::move(*made);
  std::int64_t seq = 0;
  for (auto _ : state) {
    const RequestId request = RequestId::make();
    const std::string cut = Uuid::random().to_string();
    const std::string text = request.to_string();
    auto tx = db.transaction();
    auto edit = Statement::prepare(tx->conn(),
                                   "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload) "
                                   "VALUES (?1, ?2, ?3, ?4, 'cut', ?5)");
    edit->bind(1, ++seq)
        .bind(2, dravenil::core::edit_row_request_id(request.uuid(), 0).to_string())
        .bind(3, text)
        .bind(4, cut)
        .bind(5, kPayload);
    auto source = Statement::prepare(tx->conn(),
                                     "INSERT INTO cut_sources (cut_id, run_id, kind, refs, ranges, texts, kept) "
                                     "VALUES (?1, ?2, 'words', ?3, ?4, ?5, NULL)");
    source->bind(1, cut)
        .bind(2, text)
        .bind(3, R"([{"token":{"engine":{"transcript_id":"6ba7b812-9dad-41d1-80b4-00c04fd430c8","index":42}}}])")
        .bind(4, "[[1234567,1240000]]")
        .bind(5, R"(["basically"])");
    if (!edit->run() || !source->run() ||
        !dravenil::session::db::requests::insert_request_json(*tx, request, "cut_tokens", kResult) || !tx->commit()) {
      state.SkipWithError("commit failed");
      return;
    }
  }
  state.counters["commits"] = static_cast<double>(seq);
}
BENCHMARK(BM_EditCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
