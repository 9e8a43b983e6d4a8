// One cut command end to end in a large open project: two one-hour tracks at
// 48 kHz, a transcript of 30,000 words and 10,000 earlier cuts. Each iteration
// cuts a new word with the speech rule: request-id check, history check, range
// checks, the placement window read from both caches under the core lock,
// placement, recording on a copy of the history, one durable transaction, the
// transcript refresh (membership of the new cut read from the audio, the next
// epoch published) and the republished snapshot. Reported in milliseconds of wall time (the commit
// waits for the disk).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "db/database.h"
#include "db/edit_append.h"
#include "db/statement.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/ids.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/session/session.h"
#include "session/bundle.h"
#include "session/core.h"
#include "transcript/transcript_store.h"

namespace {

namespace core = dravenil::core;
namespace db = dravenil::session::db;
using dravenil::session::Bundle;
using dravenil::session::Core;
using dravenil::session::Open;
using dravenil::session::Session;
using dravenil::session::SessionLock;
using dravenil::session::Track;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kFrames = 3600ull * kRate;
constexpr int kWords = 30'000;
constexpr std::uint64_t kWordStride = kFrames / kWords;  // 5760 frames, 0.12 s
constexpr std::uint64_t kWordLength = 4800;
// The benchmark cuts every tenth word of the first 300 seconds, where the
// tracks hold speech-like audio; the earlier cuts lie after that.
constexpr std::uint64_t kBenchSpan = 300ull * kRate;
constexpr int kEarlierCuts = 10'000;

// Half a second of tone, a quarter second of silence, repeated, over the
// first `audible` frames; the rest of the file is sparse (reads as silence).
void write_cache(const std::filesystem::path& path, std::uint64_t audible, double hz) {
  std::ofstream out(path, std::ios::binary);
  std::vector<float> block(kRate);
  for (std::uint64_t at = 0; at < audible; at += block.size()) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      const std::uint64_t frame = at + i;
      block[i] = frame % (kRate * 3 / 4) < kRate / 2
                     ? static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(frame) / kRate))
                     : 0.0F;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
  }
  out.close();
  std::filesystem::resize_file(path, kFrames * 4);
}

core::ContentHash hash_of(const std::string& text) {
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct Project {
  BenchDir dir{"dravenil-cut-command"};
  std::shared_ptr<Session> session;
  std::string failure;
};

bool seed(db::Database& database, const std::vector<db::TrackRow>& rows, core::History& history, std::string& failure) {
  auto tx = database.transaction();
  if (!tx) {
    failure = tx.error().message();
    return false;
  }
  auto& conn = tx->conn();
  for (const auto& row : rows) {
    if (!row.insert(conn)) {
      failure = "track insert failed";
      return false;
    }
  }
  const std::string transcript = core::Uuid::random().to_string();
  auto header = db::Statement::prepare(conn,
                                       "INSERT INTO transcripts VALUES (?1, ?2, 'whisper', 'en-US', 'base', "
                                       "?3, 1700000000000, 0.1)");
  header->bind(1, transcript).bind(2, rows.front().id.to_string()).bind(3, kWords);
  auto word = db::Statement::prepare(conn, "INSERT INTO words VALUES (?1, ?2, ?3, ?4, ?5, 0.9, 0)");
  if (!header->run()) {
    failure = "transcript insert failed";
    return false;
  }
  for (int i = 0; i < kWords; ++i) {
    const auto start = static_cast<std::int64_t>(i * kWordStride);
    word->reset();
    word->bind(1, transcript)
        .bind(2, i)
        .bind(3, "word" + std::to_string(i % 997))
        .bind(4, start)
        .bind(5, start + static_cast<std::int64_t>(kWordLength));
    if (!word->run()) {
      failure = "word insert failed";
      return false;
    }
  }
  // Earlier cuts, one command each, spread over the rest of the hour.
  const std::uint64_t stride = (kFrames - kBenchSpan) / kEarlierCuts;
  for (int i = 0; i < kEarlierCuts; ++i) {
    const std::uint64_t start = kBenchSpan + static_cast<std::uint64_t>(i) * stride;
    auto recorded = history.record_cut(core::RequestId::make(), core::CutId::make(),
                                       core::Cut{core::Frames{start}, core::Frames{start + 2400}, core::Frames{480}},
                                       core::CutHint::asr);
    if (!recorded || !recorded->append || !db::edits::write_append(*tx, *recorded->append)) {
      failure = "earlier cut failed";
      return false;
    }
  }
  if (!tx->commit()) {
    failure = "seed commit failed";
    return false;
  }
  return true;
}

std::unique_ptr<Project> open_project() {
  auto project = std::make_unique<Project>();
  const auto package = project->dir.path() / "Large.dravenil";
  const Bundle bundle = Bundle::at(package);
  if (!bundle.create()) {
    project->failure = "package";
    return project;
  }
  const core::Uuid session_id = core::Uuid::random();
  auto database = db::Database::create_with(bundle.database(), session_id, "Large", db::migrate::steps());
  auto lock = SessionLock::acquire(bundle.lock_file());
  if (!database || !lock) {
    project->failure = "database or lock";
    return project;
  }

  std::vector<Track> tracks;
  std::vector<db::TrackRow> rows;
  double hz = 180.0;
  for (const std::string name : {"Host", "Guest"}) {
    const auto hash = hash_of(name);
    db::TrackRow row{core::TrackId::from_content_hash(hash),
                     hash,
                     name,
                     hash.to_string() + ".wav",
                     core::RequestId::make(),
                     core::SampleRate{kRate},
                     db::TrackDecoded{core::Frames{kFrames}, false, false},
                     std::nullopt,
                     std::nullopt};
    const auto file = project->dir.path() / (name + ".f32");
    write_cache(file, kBenchSpan + 10 * kRate, hz);
    hz *= 1.4;
    auto cache = dravenil::audio::TrackCache::open_at(file, row.id, kFrames);
    if (!cache) {
      project->failure = cache.error().message();
      return project;
    }
    rows.push_back(row);
    tracks.push_back(Track{row, core::TrackState{core::TrackState::Ready{}},
                           std::make_shared<const dravenil::audio::TrackCache>(std::move(*cache))});
  }

  core::History history;
  if (!seed(*database, rows, history, project->failure)) return project;
  Open open{.db = std::move(*database), .lock = std::move(*lock), .title = "Large"};
  open.history = std::move(history);
  open.tracks = dravenil::session::Tracks(std::move(tracks));
  open.rate = core::SampleRate{kRate};
  auto store = dravenil::session::transcript::TranscriptStore::load(open.db.conn());
  if (!store) {
    project->failure = store.error().message();
    return project;
  }
  open.transcripts = std::move(*store);
  auto made = Core::make(package, true, false, session_id, std::move(open));
  if (!made) {
    project->failure = made.error().message();
    return project;
  }
  project->session = Session::make(std::move(*made));
  // As after an open: one refresh publishes the view, then the background
  // rebuild reads what membership and pauses need, so every cut measured
  // below runs the full refresh of a settled project.
  auto& shared = project->session->core();
  {
    auto held = shared.command();
    (void)shared.reflect_with(*shared.state(held), true, false);
  }
  if (auto rebuild = shared.schedule_transcript_rebuild(); !rebuild) {
    project->failure = rebuild.error().message();
    return project;
  }
  project->session->wait_for_jobs();
  return project;
}

void BM_CutCommand(benchmark::State& state) {
  auto project = open_project();
  if (!project->session) {
    state.SkipWithError(project->failure.c_str());
    return;
  }
  auto& core = project->session->core();
  std::uint64_t word = 1;
  for (auto _ : state) {
    const std::uint64_t start = word * kWordStride;
    word += 10;
    if (start + kWordLength >= kBenchSpan) {
      state.SkipWithError("ran out of words to cut");
      return;
    }
    auto done =
        dravenil::session::edits::cut(core, {core::RequestId::make(), core::CutId::make(), core::Frames{start},
                                             core::Frames{start + kWordLength}, core::CutHint::asr, std::nullopt});
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(done->snapshot.cuts.size());
  }
  state.counters["cuts_after"] = static_cast<double>(kEarlierCuts + word / 10);
  (void)project->session->close();
}
BENCHMARK(BM_CutCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
