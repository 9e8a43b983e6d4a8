// Opening a large project's database: 10,000 edits and a transcript of 30,000
// words. Measures the read-only open (version, integrity and shape checks) and
// the whole open (read-only, then migrated, configured and completed for writing),
// in milliseconds of wall time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_dir.h"
#include "db/database.h"
#include "db/statement.h"
#include "dravenil-core/ids.h"

namespace {

using dravenil::core::Uuid;
using dravenil::session::db::Database;
using dravenil::session::db::Statement;

constexpr int kEdits = 10'000;
constexpr int kWords = 30'000;

std::filesystem::path large_project(const BenchDir& dir) {
  const auto path = dir.path() / "session.sqlite";
  auto made = Database::create_with(path, Uuid::random(), "Large", dravenil::session::db::migrate::steps());
  if (!made) return {};
  Database db = std::move(*made);
  auto tx = db.transaction();
  auto& conn = tx->conn();
  (void)conn.exec(
      "INSERT INTO tracks (id, content_hash, name, media_file, import_request_id, source_rate, frames, track_order) "
      "VALUES ('57e79cd9-0126-5858-9439-d09de6d89d5f', "
      "'af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262', 'Interview', 'media/a.wav', "
      "'6ba7b810-9dad-41d1-80b4-00c04fd430c8', 48000, 172800000, 1);"
      "INSERT INTO transcripts VALUES ('6ba7b812-9dad-41d1-80b4-00c04fd430c8', "
      "'57e79cd9-0126-5858-9439-d09de6d89d5f', 'whisper', 'en-US', 'base', 30000, 1700000000000, 0.1)");
  auto word = Statement::prepare(
      conn, "INSERT INTO words VALUES ('6ba7b812-9dad-41d1-80b4-00c04fd430c8', ?1, ?2, ?3, ?4, 0.9, 0)");
  for (int i = 0; i < kWords; ++i) {
    word->reset();
    word->bind(1, i).bind(2, "word" + std::to_string(i % 997)).bind(3, i * 5760).bind(4, i * 5760 + 4800);
    if (!word->run()) return {};
  }
  auto edit = Statement::prepare(conn,
                                 "INSERT INTO edits (seq, request_id, batch_id, cut_id, kind, payload) "
                                 "VALUES (?1, ?2, ?3, ?4, 'cut', ?5)");
  auto source = Statement::prepare(conn, "INSERT INTO cut_sources VALUES (?1, ?2, 'words', ?3, ?4, ?5, NULL)");
  for (int i = 0; i < kEdits; ++i) {
    const auto request = Uuid::random();
    const std::string cut = Uuid::random().to_string();
    const std::int64_t start = static_cast<std::int64_t>(i) * 17280;
    edit->reset();
    edit->bind(1, i + 1)
        .bind(2, dravenil::core::edit_row_request_id(request, 0).to_string())
        .bind(3, request.to_string())
        .bind(4, cut)
        .bind(5, R"({"cut":{"start":)" + std::to_string(start) + R"(,"end":)" + std::to_string(start + 4800) +
                     R"(,"fade":480},"hint":"asr"})");
    source->reset();
    source->bind(1, cut)
        .bind(2, request.to_string())
        .bind(3, R"([{"token":{"engine":{"transcript_id":"6ba7b812-9dad-41d1-80b4-00c04fd430c8","index":)" +
                     std::to_string(i * 3) + "}}}]")
        .bind(4, "[[" + std::to_string(start) + "," + std::to_string(start + 4800) + "]]")
        .bind(5, R"(["word"])");
    if (!edit->run() || !source->run()) return {};
  }
  if (!tx->commit()) return {};
  (void)db.checkpoint();
  (void)Database::close(std::move(db));
  return path;
}

const std::filesystem::path& project() {
  static BenchDir dir("dravenil-open");
  static const std::filesystem::path path = large_project(dir);
  return path;
}

void BM_OpenReadOnly(benchmark::State& state) {
  const auto& path = project();
  for (auto _ : state) {
    auto db = Database::read_only(path);
    if (!db) {
      state.SkipWithError(db.error().message().c_str());
      return;
    }
  }
}
BENCHMARK(BM_OpenReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenForWriting(benchmark::State& state) {
  const auto& path = project();
  for (auto _ : state) {
    auto reader = Database::read_only(path);
    if (!reader) {
      state.SkipWithError(reader.error().message().c_str());
      return;
    }
    auto db = Database::into_writable(std::move(*reader));
    if (!db) {
      state.SkipWithError(db.error().message().c_str());
      return;
    }
    (void)db->checkpoint();
    (void)Database::close(std::move(*db));
  }
}
BENCHMARK(BM_OpenForWriting)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
