#include "transport/prefetch.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dravenil-core/saturating.h"
#include "transport/control.h"
#include "transport/plan.h"
#include "transport/playback_state.h"

namespace dravenil::audio::prefetch {

using core::sat_sub;

std::optional<FillFailure> fill(PlaybackState& state, std::span<float> scratch, std::size_t chunk, std::uint64_t target,
                                std::span<std::uint64_t> budgets, std::size_t tracks) {
  // A queued range must not wait behind seconds of buffered loops.
  if (state.schedule) target = std::min(target, state.plan->constants.rate);
  chunk = std::min(chunk, scratch.size());
  const std::size_t n = std::min({tracks, state.strips.size(), budgets.size()});
  for (std::size_t i = 0; i < n && chunk > 0; ++i) {
    SampleRing& ring = state.strips[i].ring;
    const std::uint64_t buffered = ring.buffered();
    const std::uint64_t written = ring.written.load(std::memory_order_acquire);
    const std::uint64_t want = std::min(
        {sat_sub(target, buffered), sat_sub(ring.capacity(), buffered), sat_sub(state.end, written), budgets[i]});
    std::uint64_t produced = 0;
    while (produced < want) {
      const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, want - produced));
      auto got = state.walk(i, written + produced, scratch.first(ask));
      if (!got) return FillFailure{i, std::move(got.error())};
      const std::uint64_t taken =
          ring.push(scratch.first(static_cast<std::size_t>(std::min<std::uint64_t>(*got, ask))));
      produced += taken;
      // Nothing rendered, or no room left: the ring is as full as it gets.
      if (taken == 0 || taken < *got) break;
    }
    budgets[i] = sat_sub(budgets[i], want);
  }
  return std::nullopt;
}

namespace {

// One pass over the current state: a quarter second for every track first,
// then as much as the rings hold. The mutex is held on entry and on return,
// released while reading.
void pass(Control& control, Control::Guard& lock, std::span<float> scratch) {
  ControlState& in = control.locked;
  const std::shared_ptr<PlaybackState>* current = in.current_ptr();
  if (!control.handle->running.load(std::memory_order_seq_cst) || !current) return;
  std::shared_ptr<PlaybackState> state = *current;
  lock.unlock();

  std::vector<std::uint64_t> budgets(state->strips.size(), unlimited);
  const std::uint64_t targets[] = {state->plan->constants.start_threshold, unlimited};
  for (const std::uint64_t target : targets) {
    const auto failure = fill(*state, scratch, chunk_frames, target, budgets, budgets.size());
    lock.lock();
    if (failure) {
      if (failure->track < state->plan->tracks.size())
        state->plan->tracks[failure->track].faulted.store(true, std::memory_order_release);
      // A failure of a plan replaced meanwhile only marks its track.
      const PlaybackState* now = in.current();
      if (now && now->plan == state->plan && in.state != TransportState::stopped)
        control.enter(in, TransportState::paused);
    }
    control.watch(in);
    lock.unlock();
    if (failure) break;
  }
  // This may be the last pointer to a state retired meanwhile: it is freed
  // here, outside the lock.
  state.reset();
  lock.lock();
}

}  // namespace

void run(const std::shared_ptr<Control>& control, std::chrono::milliseconds period) {
  std::vector<float> scratch(chunk_frames, 0.0f);
  ControlState& in = control->locked;
  Control::Guard lock(control->mutex);
  for (;;) {
    if (in.wake) {
      in.wake = false;
      if (in.quit) break;
    } else {
      if (in.quit) break;
      control->wake_signal.wait_for(lock, period);
      in.wake = false;
      if (in.quit) break;
    }
    // Let a waiting command in between passes.
    lock.unlock();
    lock.lock();
    in.retirer.sweep(*control->handle);
    pass(*control, lock, scratch);
  }
}

std::jthread spawn(std::shared_ptr<Control> control, std::chrono::milliseconds period) {
  return std::jthread([control = std::move(control), period] {
    // The system keeps 15 bytes of a thread's name.
    const std::string name = std::string("dravenil-prefetch").substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
    run(control, period);
  });
}

}  // namespace dravenil::audio::prefetch
