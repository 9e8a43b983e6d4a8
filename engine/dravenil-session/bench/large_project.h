#pragma once

// An open project of a chosen size for the command benchmarks: two tracks of
// `hours` each at 48 kHz, a transcript of `words` evenly spaced words and
// `cuts` earlier cuts, settled as after an open (the first refresh published
// and the background rebuild done). The first stretch of both tracks holds
// speech-like audio and is where the benchmarks cut words; the earlier cuts
// lie after it, over audio left sparse (read as silence) so that building a
// three-hour project stays quick.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_dir.h"
#include "db/database.h"
#include "db/edit_append.h"
#include "db/statement.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/ids.h"
#include "dravenil-session/session/session.h"
#include "session/bundle.h"
#include "session/core.h"
#include "transcript/transcript_store.h"

namespace large_project {

namespace core = dravenil::core;
namespace db = dravenil::session::db;

inline constexpr std::uint32_t kRate = 48000;
// Every word is this long; the words start `Size::word_stride()` apart.
inline constexpr std::uint64_t kWordLength = 4800;
// An earlier cut's range and fade.
inline constexpr std::uint64_t kEarlierCutLength = 2400;
inline constexpr std::uint64_t kEarlierCutFade = 480;

struct Size {
  std::int64_t hours = 3;
  std::int64_t words = 30'000;
  std::int64_t cuts = 10'000;

  std::uint64_t frames() const { return static_cast<std::uint64_t>(hours) * 3600 * kRate; }
  std::uint64_t word_stride() const { return frames() / static_cast<std::uint64_t>(words); }
  // The audible stretch the benchmarks cut in: at least five minutes and at
  // least 1,200 words (600 cuts of every other word), at most half a track.
  std::uint64_t audible() const {
    const std::uint64_t wanted = std::max<std::uint64_t>(300ull * kRate, 1200 * word_stride());
    return std::min(wanted, frames() / 2);
  }
  // Words wholly inside the audible stretch.
  std::uint64_t audible_words() const { return (audible() - kWordLength) / word_stride(); }
  std::uint64_t earlier_cut_stride() const {
    return cuts == 0 ? 0 : (frames() - audible()) / static_cast<std::uint64_t>(cuts);
  }

  friend auto operator<=>(const Size&, const Size&) = default;
};

struct Project {
  explicit Project(Size size) : size(size) {}

  Size size;
  BenchDir dir{"dravenil-command-bench"};
  std::shared_ptr<dravenil::session::Session> session;
  std::string failure;
  // The earlier cuts in seeding order; the benchmarks take them one by one.
  std::vector<core::CutId> earlier;
  std::vector<core::Cut> earlier_cuts;
  core::TrackId first_track;
  // The next target each kind of benchmark takes, so a benchmark run again on
  // the same project never meets its own earlier work.
  std::uint64_t next_word = 1;
  std::size_t next_earlier = 0;
  std::uint64_t next_corrected = 0;

  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;
  ~Project() {
    if (session) (void)session->close();
  }
};

// Half a second of tone, a quarter second of silence, repeated, over the
// first `audible` frames; the rest of the file is sparse.
inline void write_cache(const std::filesystem::path& path, std::uint64_t frames, std::uint64_t audible, double hz) {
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
  std::filesystem::resize_file(path, frames * 4);
}

// The cache file of track `index` for projects of `size`, written once per
// length and audible stretch and shared by every project that needs it (the
// caches are only read).
inline std::filesystem::path cache_file(const Size& size, int index) {
  static BenchDir dir("dravenil-command-bench-audio");
  static std::map<std::tuple<std::uint64_t, std::uint64_t, int>, std::filesystem::path> written;
  const auto key = std::make_tuple(size.frames(), size.audible(), index);
  if (auto found = written.find(key); found != written.end()) return found->second;
  const auto path = dir.path() / ("track" + std::to_string(index) + "-" + std::to_string(size.frames()) + "-" +
                                  std::to_string(size.audible()) + ".f32");
  write_cache(path, size.frames(), size.audible() + 10 * kRate, 180.0 * std::pow(1.4, index));
  written.emplace(key, path);
  return path;
}

inline core::ContentHash hash_of(const std::string& text) {
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::string word_text(std::uint64_t index) { return "word" + std::to_string(index % 997); }

inline bool seed(Project& project, db::Database& database, const std::vector<db::TrackRow>& rows,
                 core::History& history) {
  const Size& size = project.size;
  auto tx = database.transaction();
  if (!tx) {
    project.failure = tx.error().message();
    return false;
  }
  auto& conn = tx->conn();
  for (const auto& row : rows) {
    if (!row.insert(conn)) {
      project.failure = "track insert failed";
      return false;
    }
  }
  const std::string transcript = core::Uuid::random().to_string();
  auto header = db::Statement::prepare(conn,
                                       "INSERT INTO transcripts VALUES (?1, ?2, 'whisper', 'en-US', 'base', "
                                       "?3, 1700000000000, 0.1)");
  header->bind(1, transcript).bind(2, rows.front().id.to_string()).bind(3, size.words);
  auto word = db::Statement::prepare(conn, "INSERT INTO words VALUES (?1, ?2, ?3, ?4, ?5, 0.9, 0)");
  if (!header->run()) {
    project.failure = "transcript insert failed";
    return false;
  }
  for (std::int64_t i = 0; i < size.words; ++i) {
    const auto start = static_cast<std::int64_t>(static_cast<std::uint64_t>(i) * size.word_stride());
    word->reset();
    word->bind(1, transcript)
        .bind(2, i)
        .bind(3, word_text(static_cast<std::uint64_t>(i)))
        .bind(4, start)
        .bind(5, start + static_cast<std::int64_t>(kWordLength));
    if (!word->run()) {
      project.failure = "word insert failed";
      return false;
    }
  }
  // Earlier cuts, one command each, spread over the rest of the tracks.
  if (size.cuts > 0 && size.earlier_cut_stride() < kEarlierCutLength + 4 * kEarlierCutFade) {
    project.failure = "too many earlier cuts for the tracks' length";
    return false;
  }
  for (std::int64_t i = 0; i < size.cuts; ++i) {
    const std::uint64_t start = size.audible() + static_cast<std::uint64_t>(i) * size.earlier_cut_stride();
    const core::Cut cut{core::Frames{start}, core::Frames{start + kEarlierCutLength}, core::Frames{kEarlierCutFade}};
    const core::CutId id = core::CutId::make();
    auto recorded = history.record_cut(core::RequestId::make(), id, cut, core::CutHint::asr);
    if (!recorded || !recorded->append || !db::edits::write_append(*tx, *recorded->append)) {
      project.failure = "earlier cut failed";
      return false;
    }
    project.earlier.push_back(id);
    project.earlier_cuts.push_back(cut);
  }
  if (!tx->commit()) {
    project.failure = "seed commit failed";
    return false;
  }
  return true;
}

// Builds and opens a project of `size`; on failure `session` is empty and
// `failure` says why.
inline std::unique_ptr<Project> open_project(const Size& size) {
  using dravenil::session::Bundle;
  using dravenil::session::Core;
  using dravenil::session::Open;
  using dravenil::session::Session;
  using dravenil::session::SessionLock;
  using dravenil::session::Track;

  auto project = std::make_unique<Project>(size);
  if (size.hours <= 0 || size.words <= 0 || size.cuts < 0 || size.word_stride() <= kWordLength) {
    project->failure = "hours and words must be positive, with words shorter than their spacing";
    return project;
  }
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
  int index = 0;
  for (const std::string name : {"Host", "Guest"}) {
    const auto hash = hash_of(name);
    db::TrackRow row{core::TrackId::from_content_hash(hash),
                     hash,
                     name,
                     hash.to_string() + ".wav",
                     core::RequestId::make(),
                     core::SampleRate{kRate},
                     db::TrackDecoded{core::Frames{size.frames()}, false, false},
                     std::nullopt,
                     std::nullopt};
    auto cache = dravenil::audio::TrackCache::open_at(cache_file(size, index++), row.id, size.frames());
    if (!cache) {
      project->failure = cache.error().message();
      return project;
    }
    rows.push_back(row);
    tracks.push_back(Track{row, core::TrackState{core::TrackState::Ready{}},
                           std::make_shared<const dravenil::audio::TrackCache>(std::move(*cache))});
  }
  project->first_track = rows.front().id;

  core::History history;
  if (!seed(*project, *database, rows, history)) return project;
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
  auto session = Session::make(std::move(*made));
  // As after an open: one refresh publishes the view, then the background
  // rebuild reads what membership and pauses need, so every command measured
  // runs the full refresh of a settled project.
  auto& shared = session->core();
  {
    auto held = shared.command();
    (void)shared.reflect_with(*shared.state(held), true, false);
  }
  if (auto rebuild = shared.schedule_transcript_rebuild(); !rebuild) {
    project->failure = rebuild.error().message();
    (void)session->close();
    return project;
  }
  session->wait_for_jobs();
  project->session = std::move(session);
  return project;
}

}  // namespace large_project
