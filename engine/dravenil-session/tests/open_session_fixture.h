#pragma once

// An open session over a fresh project package, assembled directly from its
// parts, for the tests of session commands; and audio files written in-process.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db_fixture.h"
#include "dravenil-session/session/session.h"
#include "media_writer.h"
#include "session/bundle.h"
#include "session/core.h"
#include "session/session_lock.h"
#include "temp_dir.h"

namespace dravenil::session::testing {

// Free space that never runs short.
inline constexpr std::uint64_t kPlenty = std::uint64_t{1} << 50;

class OpenSession : public ::testing::Test {
 protected:
  void SetUp() override {
    package = dir / "Interview.dravenil";
    ASSERT_TRUE(Bundle::at(package).create().has_value());
    auto made =
        db::Database::create_with(Bundle::at(package).database(), kSessionId, "Interview", db::migrate::steps());
    ASSERT_TRUE(made.has_value()) << made.error().message();
    auto lock = SessionLock::acquire(Bundle::at(package).lock_file());
    ASSERT_TRUE(lock.has_value()) << lock.error().message();
    Open open{.db = std::move(*made), .lock = std::move(*lock), .title = "Interview"};
    auto core = Core::make(package, true, false, kSessionId, std::move(open));
    ASSERT_TRUE(core.has_value()) << core.error().message();
    session = Session::make(std::move(*core));
  }

  void TearDown() override {
    if (session) session->wait_for_jobs();
  }

  // Runs `body` on the open state under the core lock.
  template <class Body>
  auto with_open(Body&& body) {
    auto held = session->core().command();
    return body(*session->core().state(held));
  }

  // A mono or stereo tone as a 16-bit WAV file of `seconds` at `rate`.
  std::filesystem::path wav(const std::string& name, int rate, double seconds, int channels = 1, double hz = 440.0) {
    const auto path = dir / name;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const auto samples = audio::testing::sine(hz, rate, frames, channels);
    const auto failed =
        audio::testing::write_media(path, audio::testing::MediaSpec("wav", "pcm_s16le", rate, channels), samples);
    EXPECT_EQ(failed, "");
    return path;
  }

  std::vector<std::string> media_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(package / "media")) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::int64_t count(std::string_view sql) {
    return with_open([&](Open& open) { return scalar(open.db.conn(), sql); });
  }

  TempDir dir;
  std::filesystem::path package;
  std::shared_ptr<Session> session;
};

}  // namespace dravenil::session::testing
