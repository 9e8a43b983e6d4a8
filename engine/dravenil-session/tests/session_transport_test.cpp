#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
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
#include "processing/job.h"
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

// Peaks are republished with every snapshot; their generation counts publishes.
std::uint64_t publishes(Session& session) { return session.core().peaks().table()->generation; }

// Loads the programme into the transport, as opening a project does.
void load_programme(Session& session) {
  auto held = session.core().command();
  (void)session.core().reflect_with(*session.core().state(held), true, false);
}

TEST_F(SessionPlayback, AnEditWhilePlayingCrossfadesAtTheSamePointOfTheRecording) {
  load_programme(*session);
  ASSERT_TRUE(session->engine_started().has_value());
  ASSERT_TRUE(session->play().has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (session->position()->state != audio::TransportState::playing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<float> out;
  for (int i = 0; i < 12; ++i) {
    const auto block = fill(256);
    out.insert(out.end(), block.begin(), block.end());
  }
  ASSERT_EQ(session->position()->frames, 3072U);

  // The cut lies behind the playhead: what plays next is the same recording.
  auto done = session->cut(
      edits::CutCommand{request(1), cut_id(1), Frames{500}, Frames{1500}, core::CutHint::exact, std::nullopt});
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_EQ(session->position()->frames, 3072U - 1000);
  for (int i = 0; i < 4; ++i) {
    const auto block = fill(256);
    out.insert(out.end(), block.begin(), block.end());
  }
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], samples[i], 1e-6F) << i;
  const auto at = session->position();
  EXPECT_EQ(at->frames, 4096U - 1000);
  EXPECT_EQ(at->state, audio::TransportState::playing);
  const auto stats = session->swap_stats();
  EXPECT_EQ(stats->faded_handovers, 1U);
  EXPECT_EQ(stats->hard_switches, 0U);
  EXPECT_EQ(stats->buffering_fallbacks.total(), 0U);
}

TEST_F(SessionPlayback, SeekAndAcceptedRangesRepublishTheSnapshot) {
  load_programme(*session);
  auto before = publishes(*session);
  ASSERT_TRUE(session->seek(4000).has_value());
  EXPECT_EQ(publishes(*session), ++before);
  EXPECT_EQ(session->position()->frames, 4000U);

  ASSERT_TRUE(session->play_range(1000, 3000, 100, audio::RangeAt{}).has_value());
  EXPECT_EQ(publishes(*session), ++before);
  EXPECT_EQ(session->position()->range, (audio::RangeStatus{1000, 3000, 100, 0}));
  EXPECT_EQ(session->range_rest(0).value(), (audio::RangeRest{1000, 3000, 100, 1000}));

  EXPECT_EQ(session->play_range(3000, 1000, 0, audio::RangeAt{}).error(),
            core::EngineError(core::EngineError::InvalidRange{}));
  EXPECT_EQ(publishes(*session), before) << "a refused range publishes nothing";

  ASSERT_TRUE(session->pause().has_value());
  ASSERT_TRUE(session->set_xrun_count(7).has_value());
  EXPECT_EQ(session->position()->xruns, 7U);
  EXPECT_EQ(session->mask_bytes().value(), with_transport([](audio::Transport& t) { return t.mask_bytes(); }));
  ASSERT_TRUE(session->engine_stopped().has_value());
}

TEST_F(SessionPlayback, WithoutATransportOrAfterCloseEveryCommandIsRefused) {
  const auto unknown = core::EngineError(core::EngineError::UnknownSession{});
  const auto refused = [&] {
    EXPECT_EQ(session->play().error(), unknown);
    EXPECT_EQ(session->pause().error(), unknown);
    EXPECT_EQ(session->seek(10).error(), unknown);
    EXPECT_EQ(session->play_range(0, 1000, 0, audio::RangeAt{}).error(), unknown);
    EXPECT_EQ(session->range_rest(0).error(), unknown);
    EXPECT_EQ(session->position().error(), unknown);
    EXPECT_EQ(session->mask_bytes().error(), unknown);
    EXPECT_EQ(session->swap_stats().error(), unknown);
    EXPECT_EQ(session->engine_started().error(), unknown);
    EXPECT_EQ(session->engine_stopped().error(), unknown);
    EXPECT_EQ(session->set_xrun_count(1).error(), unknown);
  };
  {
    auto held = session->core().command();
    session->core().state(held)->transport.reset();
  }
  const auto before = publishes(*session);
  refused();
  EXPECT_EQ(publishes(*session), before);

  ASSERT_TRUE(session->close().has_value());
  refused();
  EXPECT_EQ(session->monitor_original(true).error(), unknown);
  EXPECT_EQ(session->peaks_level(dravenil::test::id_ending<core::TrackId>(1), 8, 0, 1, core::PeaksSource::own).error(),
            unknown);
}

TEST_F(SessionPlayback, PositionMarksATrackFoundUnreadable) {
  const core::TrackId track = session->snapshot()->tracks.at(0).id;
  load_programme(*session);
  std::filesystem::resize_file(dir / "host.f32", 0);
  ASSERT_TRUE(session->engine_started().has_value());
  ASSERT_TRUE(session->play().has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (with_transport([](audio::Transport& t) { return t.faulted_tracks().empty(); }) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(session->position().has_value());
  const auto shown = session->snapshot()->tracks.at(0);
  EXPECT_EQ(shown.id, track);
  EXPECT_TRUE(std::holds_alternative<core::TrackState::Offline>(shown.state.value));
}

TEST_F(SessionPlayback, ListeningToTheOriginalNeedsStudioProcessingAndASettledJob) {
  const auto loads = [&] { return session->core().transport_loads.load(); };
  auto before = loads();
  ASSERT_TRUE(session->monitor_original(true).has_value());
  EXPECT_FALSE(session->core().monitor_original.load()) << "studio processing is off";
  EXPECT_EQ(loads(), before);
  EXPECT_FALSE(session->snapshot()->studio.preview.monitor_original);

  {
    auto held = session->core().command();
    session->core().state(held)->studio_store.switches.levels_on = true;
  }
  ASSERT_TRUE(session->monitor_original(true).has_value());
  EXPECT_TRUE(session->snapshot()->studio.preview.monitor_original);
  ASSERT_TRUE(session->monitor_original(true).has_value());
  EXPECT_EQ(loads(), before + 1) << "an unchanged flag reloads nothing";
  ASSERT_TRUE(session->monitor_original(false).has_value());
  EXPECT_EQ(loads(), before + 2);

  // A job started by new settings keeps the flag off until it has settled;
  // one rebuilding stale caches does not.
  auto work = processing::job::Work::make(1, false, core::StudioSettings{}, {});
  session->core().studio().make_current(work);
  ASSERT_TRUE(session->monitor_original(true).has_value());
  EXPECT_FALSE(session->core().monitor_original.load());
  work->settle(processing::job::StudioOutcome{processing::job::StudioOutcome::Stopped{}});
  ASSERT_TRUE(session->monitor_original(true).has_value());
  EXPECT_TRUE(session->core().monitor_original.load());
  ASSERT_TRUE(session->monitor_original(false).has_value());
  session->core().studio().make_current(processing::job::Work::make(2, true, core::StudioSettings{}, {}));
  ASSERT_TRUE(session->monitor_original(true).has_value());
  EXPECT_TRUE(session->core().monitor_original.load());
}

TEST_F(SessionPlayback, PeaksAreReadWithoutTheCoreLock) {
  const core::TrackId track = session->snapshot()->tracks.at(0).id;
  EXPECT_EQ(session->peaks_level(track, 7, 0, 1, core::PeaksSource::own).error(),
            core::EngineError(core::EngineError::InvalidRange{}));
  EXPECT_EQ(
      session->peaks_level(dravenil::test::id_ending<core::TrackId>(99), 8, 0, 1, core::PeaksSource::heard).error(),
      core::EngineError(core::EngineError::UnknownTrack{}));

  // A command holding the core lock does not hold a waveform read up.
  auto held = session->core().command();
  auto read =
      std::async(std::launch::async, [&] { return session->peaks_level(track, 7, 0, 1, core::PeaksSource::heard); });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(read.get().error(), core::EngineError(core::EngineError::InvalidRange{}));
}

}  // namespace
}  // namespace dravenil::session
