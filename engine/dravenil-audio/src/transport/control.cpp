#include "transport/control.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "dravenil-core/saturating.h"
#include "transport/plan.h"
#include "transport/playhead_trace.h"
#include "transport/range_rest.h"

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

void Control::swap(ControlState& in, SwapRequest request) {
  // A swap while playing would prepare the new state without the lock and
  // hand over with a crossfade; until that path exists it gives up at once
  // and repositions, counted as a fallback so that the edit still shows as
  // landed in the swap statistics.
  if (in.state == TransportState::playing && handle->running.load(std::memory_order_seq_cst) && in.current()) {
    ++in.interrupted;
  }
  reposition(in, request);
}

void Control::reposition(ControlState& in, const SwapRequest& request) {
  const std::shared_ptr<PlaybackState>* old_ptr = in.current_ptr();
  const PlaybackState* old = old_ptr ? old_ptr->get() : nullptr;
  const std::uint64_t head = old ? playhead(*old) : 0;

  std::uint64_t landing = 0;
  if (request.anchor.at) {
    landing = *request.anchor.at;
  } else if (old) {
    landing = trace(old->plan->kept, request.plan->kept, head, 0).position;
  }
  if (request.carried && (landing < request.carried->start || landing >= request.carried->end)) {
    landing = request.carried->start;
  }

  auto state = build(in, request.plan, landing, request.carried, request.next);
  state->floor = state->played.load(std::memory_order_relaxed);
  if (!request.jump && old && old->schedule && state->schedule) {
    // Buffered audio of the old loop is still to be heard; keep what
    // range_rest needs to answer for it.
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
