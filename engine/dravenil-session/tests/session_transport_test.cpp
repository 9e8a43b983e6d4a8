#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "dravenil-audio/track_cache.h"
#include "dravenil-audio/transport/realtime_fill.h"
#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-audio/transport/transport.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "session/core.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using core::Frames;

constexpr std::uint32_t kRate = 8000;
constexpr std::uint64_t kFrames = 8000;

using dravenil::test::cut_id;
using dravenil::test::request;

// Frames 2000..4000 of the track, placed exactly where asked.
edits::CutCommand cut_command() {
  return edits::CutCommand{request(1), cut_id(1), Frames{2000}, Frames{4000}, core::CutHint::exact, std::nullopt};
}

// One ready track of distinct, never-zero samples, so silence and every source
// frame can be told apart in what plays.
class SessionPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    package = dir / "Interview.dravenil";
    testing::make_package(package);
    auto open = testing::open_state(package);
    ASSERT_TRUE(open.has_value());
    samples.resize(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) samples[i] = static_cast<float>(i + 1) * 1e-4F;
    const auto file = dir / "host.f32";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    Track track{testing::imported_row("host", kFrames), core::TrackState{core::TrackState::Ready{}}, nullptr};
    auto cache = audio::TrackCache::open_at(file, track.id(), kFrames);
    ASSERT_TRUE(cache.has_value()) << cache.error().message();
    track.cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
    open->tracks.push_back(std::move(track));
    open->rate = core::SampleRate{kRate};
    auto made = Core::make(package, true, false, testing::kSessionId, std::move(*open));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    session = Session::make(std::move(*made));
  }

  template <class Body>
  auto with_transport(Body&& body) {
    auto held = session->core().command();
    auto transport = session->core().state(held)->require_transport();
    EXPECT_TRUE(transport.has_value());
    return body(**transport);
  }

  std::vector<float> fill(std::uint32_t n) {
    std::vector<float> left(n, -1.0F), right(n, -1.0F);
    const auto address = reinterpret_cast<std::uint64_t>(session->core().render().get());
    EXPECT_EQ(dravenil_rt_fill(address, left.data(), right.data(), n), n);
    return left;
  }

  // Starts the output and play, then renders `n` frames in blocks of 256.
  std::vector<float> play_out(std::size_t n) {
    with_transport([](audio::Transport& t) {
      t.engine_started();
      ASSERT_TRUE(t.play().has_value());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (with_transport([](audio::Transport& t) { return t.position().state; }) != audio::TransportState::playing &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<float> out;
    while (out.size() < n) {
      const auto block = fill(static_cast<std::uint32_t>(std::min<std::size_t>(256, n - out.size())));
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  testing::TempDir dir;
  std::filesystem::path package;
  std::vector<float> samples;
  std::shared_ptr<Session> session;
};

TEST_F(SessionPlayback, ACutReloadsTheTransportWithTheEditedProgramme) {
  const auto loads = session->core().transport_loads.load();
  auto done = session->cut(cut_command());
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_GT(session->core().transport_loads.load(), loads);
  ASSERT_EQ(done->snapshot.out_len, Frames{kFrames - 2000});

  const auto out = play_out(kFrames);
  // Around the join the two sides may be crossfaded; away from it each side
  // plays its own source frames, and after the programme's end silence.
  const std::uint64_t fade = done->cut.fade.value;
  for (std::uint64_t i = 0; i + fade < 2000; ++i) ASSERT_FLOAT_EQ(out[i], samples[i]) << i;
  for (std::uint64_t i = 2000 + fade; i < kFrames - 2000; ++i) ASSERT_FLOAT_EQ(out[i], samples[i + 2000]) << i;
  for (std::uint64_t i = kFrames - 2000; i < kFrames; ++i) ASSERT_EQ(out[i], 0.0F) << i;
  const auto at = with_transport([](audio::Transport& t) { return t.position(); });
  EXPECT_EQ(at.frames, kFrames - 2000);
  EXPECT_EQ(at.state, audio::TransportState::stopped);
}

TEST_F(SessionPlayback, RemovingTheCutReloadsTheWholeProgramme) {
  ASSERT_TRUE(session->cut(cut_command()).has_value());
  const auto loads = session->core().transport_loads.load();
  auto removed = session->remove(request(2), cut_id(1));
  ASSERT_TRUE(removed.has_value()) << removed.error().message();
  EXPECT_GT(session->core().transport_loads.load(), loads);
  EXPECT_EQ(removed->snapshot.out_len, Frames{kFrames});

  const auto out = play_out(kFrames);
  for (std::uint64_t i = 0; i < kFrames; ++i) ASSERT_FLOAT_EQ(out[i], samples[i]) << i;
}

TEST_F(SessionPlayback, CloseShutsTheTransportDownAndKeepsTheHandle) {
  ASSERT_TRUE(session->cut(cut_command()).has_value());
  EXPECT_NE(play_out(512), std::vector<float>(512, 0.0F));
  const std::shared_ptr<audio::RenderHandle> handle = session->core().render();
  ASSERT_TRUE(session->close().has_value());
  EXPECT_EQ(session->core().render(), handle);
  EXPECT_EQ(handle->published.load(), nullptr);
  EXPECT_FALSE(handle->running.load());
  // A fill arriving after close plays silence.
  EXPECT_EQ(fill(64), std::vector<float>(64, 0.0F));
}

}  // namespace
}  // namespace dravenil::session
