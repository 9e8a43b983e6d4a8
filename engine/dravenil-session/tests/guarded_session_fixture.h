#pragma once

// A session of two tracks for guarded transcription, with a hand-made scan
// and guarded jobs registered straight into the job table.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-core/transcript/guard/ownership.h"
#include "transcript/guard_input.h"
#include "transcript/job_table.h"

namespace dravenil::session::testing {

// Two tracks of 1200 frames at 100 Hz (120 cells of 10 frames): "a" holds a
// steady level throughout, "b" is silent. Track a owns cells 0-39, track b
// cells 40-79 (a foreign turn for a), nobody speaks from cell 80 on.
class GuardedSession : public CommandSession {
 protected:
  static constexpr std::uint64_t kFrames = 1200;

  void SetUp() override {
    CommandSession::SetUp();
    a = add_track("a", std::vector<float>(kFrames, 0.5F));
    b = add_track("b", std::vector<float>(kFrames, 0.0F));
    start();
  }

  std::shared_ptr<const transcript::guard_input::FrozenGuard> freeze() {
    auto guard = session->freeze_guard();
    EXPECT_TRUE(guard.has_value() && guard->has_value());
    return guard && *guard ? **guard : nullptr;
  }

  transcript::guard_input::ScannedGuard scanned(std::shared_ptr<const transcript::guard_input::FrozenGuard> guard) {
    core::transcript::guard::Ownership ownership;
    ownership.tracks = 2;
    ownership.rate = core::SampleRate{kGridRate};
    for (std::size_t cell = 0; cell < kFrames / 10; ++cell) {
      const std::uint8_t owner = cell < 40 ? 1 : cell < 80 ? 2 : 0;
      ownership.voiced.push_back(owner != 0 ? 1 : 0);
      ownership.owners.push_back(owner);
    }
    return transcript::guard_input::ScannedGuard(std::move(ownership), std::move(guard));
  }

  // Registers a guarded job on `track` with the track's own cache.
  core::JobId register_job(const core::TrackId& track, core::Engine engine = core::Engine::apple) {
    const core::JobId job = core::JobId::make();
    auto cache = with_open([&](Open& state) { return state.tracks.find(track)->cache; });
    core().shared().jobs()->register_with({"en-US", cache, job, track, kFrames, engine},
                                          transcript::job_table::guard::guarded);
    return job;
  }

  transcript::job_table::JobState state_of(const core::JobId& job) { return core().shared().jobs()->get(job)->state; }

  core::TrackId a;
  core::TrackId b;
};

}  // namespace dravenil::session::testing
