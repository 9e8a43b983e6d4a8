// Import of a media file into a new project, from the call to the track being
// ready (copied, hashed, claimed, decoded and its cache committed), in seconds of
// wall time. Each repeat imports into a fresh project; the best and every run
// are printed, with the time until the import call returned (the track exists,
// its cache not yet) beside the total.
//
// usage: dravenil-session-import_bench <file> [project rate] [repeats]
//   With a project rate other than the file's, a short tone at that rate is
//   imported first, so the file is converted to it.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "db/database.h"
#include "db/migrate.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/uuid.h"
#include "dravenil-session/session/session.h"
#include "session/bundle.h"

namespace {

namespace fs = std::filesystem;
using dravenil::core::RequestId;
using dravenil::core::Uuid;
using dravenil::session::Bundle;
using dravenil::session::OpenFacts;
using dravenil::session::Session;

constexpr std::uint64_t plenty = std::uint64_t{1} << 50;

void put(std::ofstream& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i)));
}

// One second of a 16-bit mono tone at `rate`.
void write_tone(const fs::path& path, std::uint32_t rate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write("RIFF", 4);
  put(out, 36 + 2 * rate, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, 1, 2);
  put(out, 1, 2);
  put(out, rate, 4);
  put(out, 2 * rate, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, 2 * rate, 4);
  for (std::uint32_t i = 0; i < rate; ++i) {
    put(out, static_cast<std::uint16_t>(std::lround(8000.0 * std::sin(0.05 * i))), 2);
  }
}

std::shared_ptr<Session> new_project(const fs::path& package) {
  if (auto made = Bundle::at(package).create(); !made) {
    std::fprintf(stderr, "cannot create %s: %s\n", package.c_str(), made.error().message().c_str());
    return nullptr;
  }
  auto db = dravenil::session::db::Database::create_with(Bundle::at(package).database(), Uuid::random(), "Bench",
                                                         dravenil::session::db::migrate::steps());
  if (!db || !dravenil::session::db::Database::close(std::move(*db))) {
    std::fprintf(stderr, "cannot create the project database\n");
    return nullptr;
  }
  OpenFacts facts;
  facts.studio_engine_identity = "maker/voice-isolation";
  auto opened = Session::open(package, facts);
  if (!opened) {
    std::fprintf(stderr, "cannot open %s: %s\n", package.c_str(), opened.error().message().c_str());
    return nullptr;
  }
  return opened->session;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file> [project rate] [repeats]\n", argv[0]);
    return 2;
  }
  const fs::path source = fs::absolute(argv[1]);
  const std::uint32_t project_rate = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 0;
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  BenchDir dir("dravenil-import");
  const fs::path tone = dir.path() / "tone.wav";
  if (project_rate != 0) write_tone(tone, project_rate);

  double best = 0.0;
  for (int r = 0; r < repeats; ++r) {
    const fs::path package = dir.path() / ("Bench" + std::to_string(r) + ".dravenil");
    auto session = new_project(package);
    if (!session) return 1;
    if (project_rate != 0) {
      if (auto first = session->import(RequestId(Uuid::random()), tone, plenty); !first) {
        std::fprintf(stderr, "cannot import the tone: %s\n", first.error().message().c_str());
        return 1;
      }
      session->wait_for_jobs();
    }
    const auto start = std::chrono::steady_clock::now();
    auto track = session->import(RequestId(Uuid::random()), source, plenty);
    const double claimed = since(start);
    if (!track) {
      std::fprintf(stderr, "import failed: %s\n", track.error().message().c_str());
      return 1;
    }
    session->wait_for_jobs();
    const double ready = since(start);
    auto progress = session->progress(*track);
    const bool done =
        progress && std::holds_alternative<dravenil::session::media::MediaProgress::Done>(progress->value);
    std::printf("import run %d: %.3f s to ready (%.3f s until the call returned)%s\n", r + 1, ready, claimed,
                done ? "" : " - NOT READY");
    if (r == 0 || ready < best) best = ready;
    (void)session->close();
    std::error_code ec;
    fs::remove_all(package, ec);
  }
  std::printf("import best %.3f s\n", best);
  return 0;
}
