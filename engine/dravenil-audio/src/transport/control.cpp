#include "transport/control.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "dravenil-core/saturating.h"
#include "transport/landing.h"
#include "transport/plan.h"
#include "transport/playhead_trace.h"
#include "transport/prefetch.h"
#include "transport/range_rest.h"
#include "transport/swap.h"

namespace dravenil::audio {

using core::sat_sub;

PlaybackState* ControlState::current() const {
  const auto& c = retirer.current();
  return c ? c->get() : nullptr;
}

const std::shared_ptr<PlaybackState>* ControlState::current_ptr() const {
  const auto& c = retirer.current();
  return c ? &*c : nullptr;
}

std::uint64_t playhead(const PlaybackState& state) {
  const std::uint64_t played = state.played.load(std::memory_order_acquire);
  if (state.schedule) {
    const CyclePass r = state.schedule->observe(played);
    return r.start + std::min(r.end - r.start, r.offset);
  }
  return std::min(state.plan->length(), state.base + played);
}

std::uint64_t audible_count(const PlaybackState& state) {
  return std::max(sat_sub(state.played.load(std::memory_order_acquire), state.plan->latency()), state.floor);
}

std::uint64_t furthest_written(const PlaybackState& state) {
  std::uint64_t w = 0;
  for (const TrackStrip& s : state.strips) w = std::max(w, s.ring.written.load(std::memory_order_acquire));
  return w;
}

Control::Control() : handle(std::make_shared<RenderHandle>()) {}

Control::Guard Control::command() {
  Guard guard(mutex);
  locked.retirer.sweep(*handle);
  return guard;
}

std::shared_ptr<PlaybackState> Control::build(const ControlState& in, std::shared_ptr<const Plan> plan,
                                              std::uint64_t landing, std::optional<PlayRange> range,
                                              std::optional<PlayRange> next) const {
  auto state = PlaybackState::make(std::move(plan), landing, range, in.mix);
  if (state->schedule && next) state->pend(next);
  return state;
}

void Control::notify(ControlState& in) {
  in.wake = true;
  wake_signal.notify_all();
}

void Control::enter(ControlState& in, TransportState next) const {
  PlaybackState* s = in.current();
  if (next == TransportState::playing) {
    if (s) {
      if (in.state != TransportState::playing) s->starved.store(0, std::memory_order_relaxed);
      s->rolling.store(true, std::memory_order_release);
    }
  } else if (s) {
    s->rolling.store(false, std::memory_order_release);
  }
  in.state = next;
}

void Control::publish(ControlState& in, std::shared_ptr<PlaybackState> state, TransportState next) {
  in.retirer.publish(*handle, std::move(state));
  enter(in, next);
  notify(in);
}

void Control::watch(ControlState& in) const {
  PlaybackState* s = in.current();
  if (!s) return;
  const std::uint64_t buffered = s->emptiest();
  const std::uint64_t played = s->played.load(std::memory_order_acquire);
  const PlanConstants& k = s->plan->constants;
  switch (in.state) {
    case TransportState::buffering: {
      const std::uint64_t needed = std::min(sat_sub(s->end, played), k.start_threshold);
      if (buffered >= needed) enter(in, TransportState::playing);
      break;
    }
    case TransportState::playing:
      if (played >= s->end) {
        enter(in, TransportState::stopped);
      } else if (s->starved.load(std::memory_order_relaxed) > k.starve_limit) {
        enter(in, TransportState::pausedBufferExhausted);
      }
      break;
    default:
      break;
  }
}

// The state a catch-up publishes and its handover, or why it gave up.
struct Control::CaughtUp {
  std::shared_ptr<PlaybackState> state;
  Prepared outcome = Prepared::ready;
  std::uint64_t from_played = 0;
  std::uint64_t skipped = 0;
  std::uint64_t common = 0;
  std::uint64_t cycle_rest = Handover::none;
};

void Control::swap(Guard& lock, SwapRequest request) {
  ControlState& in = locked;
  const bool running = handle->running.load(std::memory_order_seq_cst);
  if (in.state != TransportState::playing || !running || !in.current()) {
    reposition(in, request, nullptr);
    return;
  }

  // The old state keeps playing (and being prefetched) while the new one
  // fills without the lock; `old` keeps it alive meanwhile.
  const std::shared_ptr<PlaybackState> old = *in.current_ptr();
  std::shared_ptr<PlaybackState> fresh =
      build(in, request.plan, landing::frame(request, old->plan.get(), playhead(*old)), request.carried, request.next);
  lock.unlock();
  const auto started = swap::Clock::now();
  const auto deadline = started + swap::deadline_after;
  std::vector<float> scratch(swap::scratch_samples, 0.0f);
  Prepared prepared = swap::prepare(*fresh, *old, request, deadline, scratch, prefetch::chunk_frames);
  lock.lock();
  in.retirer.sweep(*handle);

  CaughtUp caught{std::move(fresh), prepared};
  const bool unchanged = in.state == TransportState::playing && handle->running.load(std::memory_order_seq_cst) &&
                         in.current() == old.get();
  if (!unchanged) {
    caught.outcome = Prepared::interrupted;
  } else if (prepared == Prepared::ready) {
    caught = catch_up(in, request, std::move(caught.state), *old, deadline, scratch);
  }
  in.longest_preparation = std::max(in.longest_preparation,
                                    std::chrono::duration_cast<std::chrono::nanoseconds>(swap::Clock::now() - started));

  switch (caught.outcome) {
    case Prepared::ready:
      break;
    case Prepared::timed_out:
      ++in.timed_out;
      reposition(in, request, std::move(caught.state));
      return;
    case Prepared::read_failed:
      ++in.read_failed;
      reposition(in, request, std::move(caught.state));
      return;
    case Prepared::interrupted:
      ++in.interrupted;
      reposition(in, request, std::move(caught.state));
      return;
  }

  PlaybackState& state = *caught.state;
  // The mix may have changed while the lock was let go.
  state.apply_mix(in.mix);
  Handover& h = state.handover;
  h.from = old.get();
  h.from_played = caught.from_played;
  h.skipped = caught.skipped;
  h.common = caught.common;
  h.cycle_rest = caught.cycle_rest;
  if (state.preview) state.preview->fade_on.store(true, std::memory_order_release);
  // Plain fields above are seen by the fill that takes the state from
  // `published`, which is stored after them.
  h.pending.store(true, std::memory_order_release);
  publish(in, std::move(caught.state), TransportState::playing);
}

Control::CaughtUp Control::catch_up(ControlState& in, const SwapRequest& request,
                                    std::shared_ptr<PlaybackState> prepared, const PlaybackState& old,
                                    swap::Clock::time_point deadline, std::span<float> scratch) const {
  CaughtUp out;
  out.from_played = old.played.load(std::memory_order_acquire);
  std::optional<CyclePass> cycle;
  std::uint64_t head = 0;
  if (old.schedule) {
    cycle = old.schedule->observe(out.from_played);
    head = cycle->start + std::min(cycle->end - cycle->start, cycle->offset);
  } else {
    head = std::min(old.plan->length(), core::sat_add(old.base, out.from_played));
  }

  Traced at;
  if (request.anchor.at) {
    at.position = *request.anchor.at;
  } else {
    // Common audio is only worth knowing as far as a ring could skip.
    at = trace(old.plan->kept, request.plan->kept, head, request.plan->constants.ring_size);
  }
  if (const auto& range = request.carried) {
    if (at.position < range->start || at.position >= range->end) at = Traced{range->start, 0, 0};
    at.common = std::min(at.common, sat_sub(range->end, at.position));
  }
  if (cycle) {
    const std::uint64_t body = cycle->end - cycle->start;
    at.common = std::min(at.common, sat_sub(sat_sub(body, cycle->offset), at.skipped));
    out.cycle_rest = sat_sub(cycle->cycle(), cycle->offset);
  }
  out.skipped = at.skipped;
  out.common = at.common;

  out.state = std::move(prepared);
  if (!landing::advance(*out.state, at.position))
    out.state = build(in, request.plan, at.position, request.carried, request.next);
  if (!request.jump && out.state->schedule) {
    // Buffered audio of the old loop is still to be heard; keep what
    // range_rest needs to answer for it.
    out.state->before = range::stretches(old, audible_count(old), out.state->played.load(std::memory_order_relaxed));
  }
  out.outcome = swap::top_up(*out.state, old, head, deadline, scratch, prefetch::chunk_frames);
  return out;
}

void Control::reposition(ControlState& in, const SwapRequest& request, std::shared_ptr<PlaybackState> prepared) {
  const PlaybackState* old = in.current();
  const std::uint64_t landing = landing::frame(request, old ? old->plan.get() : nullptr, old ? playhead(*old) : 0);

  std::shared_ptr<PlaybackState> state = std::move(prepared);
  if (!state || !landing::advance(*state, landing))
    state = build(in, request.plan, landing, request.carried, request.next);
  state->floor = state->played.load(std::memory_order_relaxed);
  if (!request.jump && old && old->schedule && state->schedule) {
    state->before = range::stretches(*old, audible_count(*old), state->played.load(std::memory_order_relaxed));
  }

  TransportState next = in.state;
  switch (in.state) {
    case TransportState::buffering:
    case TransportState::playing:
      next = TransportState::buffering;
      break;
    case TransportState::paused:
    case TransportState::pausedBufferExhausted:
      next = TransportState::paused;
      break;
    case TransportState::stopped:
      break;
  }
  publish(in, std::move(state), next);
}

void Control::shut_down() {
  std::lock_guard guard(mutex);
  locked.wake = true;
  locked.quit = true;
  wake_signal.notify_all();
}

}  // namespace dravenil::audio
