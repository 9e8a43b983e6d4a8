#pragma once

// An open session with tracks whose caches are plain sample files, for the
// tests of render inputs, plans and export settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "processing/commands.h"
#include "session/core.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"

namespace dravenil::session::testing {

inline constexpr std::uint32_t kPlanRate = 16000;
inline constexpr std::uint64_t kPlanFrames = 10 * kPlanRate;

inline void write_floats(const std::filesystem::path& path, std::uint64_t frames, float value) {
  std::vector<float> samples(frames, value);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

struct PlanTrack {
  std::string content;
  // Ready with an open cache; otherwise its cache is being rebuilt.
  bool ready = true;
  // Whether decoding has told its length.
  bool length_known = true;
};

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override { start({PlanTrack{"host"}, PlanTrack{"guest"}}); }

  void TearDown() override { finish(); }

  void finish() {
    if (!session) return;
    processing::retire(core());
    session->wait_for_jobs();
    session.reset();
  }

  void start(const std::vector<PlanTrack>& specs, bool with_rate = true) {
    finish();
    package = dir / ("p" + std::to_string(++made) + ".dravenil");
    make_package(package);
    auto open = open_state(package);
    ASSERT_TRUE(open.has_value());
    for (const auto& spec : specs) {
      Track track{imported_row(spec.content, spec.length_known ? std::optional(kPlanFrames) : std::nullopt),
                  core::TrackState{}, nullptr};
      if (spec.ready) {
        const auto file = dir / (spec.content + std::to_string(made) + ".f32");
        write_floats(file, kPlanFrames, 0.25f);
        auto cache = audio::TrackCache::open_at(file, track.id(), kPlanFrames);
        ASSERT_TRUE(cache.has_value()) << cache.error().message();
        track.cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
        track.state = core::TrackState{core::TrackState::Ready{}};
      } else {
        track.rebuild = core::CacheRebuild::running;
      }
      open->tracks.push_back(std::move(track));
    }
    if (with_rate) open->rate = core::SampleRate{kPlanRate};
    auto made_core = Core::make(package, true, false, kSessionId, std::move(*open));
    ASSERT_TRUE(made_core.has_value()) << made_core.error().message();
    session = Session::make(std::move(*made_core));
  }

  Core& core() { return session->core(); }

  template <class Body>
  auto with_open(Body&& body) {
    auto held = core().command();
    return body(*core().state(held));
  }

  core::Result<edits::EditOutcome> cut(std::uint8_t req, std::uint64_t id, std::uint64_t start, std::uint64_t end) {
    return edits::cut(core(),
                      edits::CutCommand{dravenil::test::request(req), dravenil::test::cut_id(id), core::Frames{start},
                                        core::Frames{end}, core::CutHint::exact, std::nullopt});
  }

  core::TrackId track_at(std::size_t i) {
    return with_open([&](Open& open) { return open.tracks[i].id(); });
  }

  TempDir dir;
  std::filesystem::path package;
  std::shared_ptr<Session> session;
  int made = 0;
};

}  // namespace dravenil::session::testing
