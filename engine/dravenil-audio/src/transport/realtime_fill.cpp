#include "dravenil-audio/transport/realtime_fill.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bus_parts.h"
#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-core/saturating.h"
#include "transport/playback_state.h"

namespace dravenil::audio {

namespace {

std::atomic<const AllocationWatch*> installed_watch{nullptr};

void zero(float* out, std::uint64_t count) {
  if (count != 0) std::memset(out, 0, count * sizeof(float));
}

void copy(const float* from, float* to, std::uint64_t count) {
  if (count != 0 && from != to) std::memmove(to, from, count * sizeof(float));
}

}  // namespace

void install_allocation_watch(const AllocationWatch* watch) { installed_watch.store(watch, std::memory_order_seq_cst); }

namespace bus {

void limit(PreviewCell& cell, float* samples, std::uint64_t count) {
  PreviewLimiter& limiter = cell.limiter;
  if (limiter.finished() || count > limiter.max_block()) {
    zero(samples, count);
    return;
  }
  limiter.submit(count);
  for (std::uint64_t i = 0; i < count; ++i) samples[i] = limiter.push(limiter.prepare(samples[i])).value_or(0.0f);
  const std::uint64_t p0 = cell.pushed.fetch_add(count, std::memory_order_relaxed);
  if (!cell.fade_on.load(std::memory_order_acquire)) return;
  const double length = static_cast<double>(cell.fade_length);
  for (std::uint64_t i = 0; i < count; ++i) {
    const double into = static_cast<double>(core::sat_sub(p0 + i, cell.fade_start));
    samples[i] *= static_cast<float>(std::min(into / length, 1.0));
  }
  if (core::sat_add(cell.fade_start, cell.fade_length) <= p0 + count)
    cell.fade_on.store(false, std::memory_order_release);
}

void crossfade_tail(const Handover& handover, std::uint32_t& position, float* out, std::uint64_t count) {
  const std::uint32_t length = static_cast<std::uint32_t>(handover.fade.size());
  for (std::uint64_t i = 0; i < count && position < length; ++i) {
    const float x = handover.fade[position];
    ++position;
    out[i] = static_cast<float>(position) / static_cast<float>(length) * (out[i] - x) + x;
  }
}

void add_strip(PlaybackState& state, std::size_t index, std::uint64_t frame, float* out, std::uint64_t count) {
  TrackStrip& strip = state.strips[index];
  Gains gains = strip.gains(core::Frames{frame}, state.solo.solo_active);
  const std::uint64_t k = std::min(strip.ring.buffered(), count);
  strip.ring.mix_into(out, k, [&gains] { return gains.next(); });
  gains.finish();
}

void pull(PlaybackState& state, float* out, std::uint64_t count) {
  const std::uint64_t played = state.played.load(std::memory_order_relaxed);
  state.spans(played, count, [&](std::uint64_t frame, std::uint64_t offset, std::uint64_t n) {
    for (std::size_t i = 0; i < state.strips.size(); ++i) add_strip(state, i, frame, out + offset, n);
  });
}

std::uint64_t render(RenderHandle& handle, PlaybackState* state, PlaybackState* source, float* left, float* right,
                     std::uint64_t n) {
  zero(left, n);
  if (state == nullptr) {
    copy(left, right, n);
    return n;
  }
  PlaybackState& s = *state;
  if (source != nullptr) handover::begin(s, *source, handle);
  if (!s.rolling.load(std::memory_order_acquire)) {
    crossfade_tail(s.handover, s.handover.position, left, n);
    copy(left, right, n);
    return n;
  }
  const std::uint64_t played = s.played.load(std::memory_order_relaxed);
  const std::uint64_t want = std::min(n, core::sat_sub(s.end, played));
  const std::uint64_t emptiest = s.emptiest();
  const std::uint64_t avail = std::min(want, emptiest);
  s.solo.adopt(s.solo);
  pull(s, left, avail);
  for (std::uint64_t i = 0; i < avail; ++i) left[i] *= s.master_gain;
  if (s.preview) limit(*s.preview, left, avail);
  crossfade_tail(s.handover, s.handover.position, left, avail);
  if (emptiest < want) {
    s.played.store(played + avail, std::memory_order_release);
    handle.underruns.fetch_add(1, std::memory_order_relaxed);
    s.starved.fetch_add(want - avail, std::memory_order_relaxed);
  } else {
    crossfade_tail(s.handover, s.handover.position, left + avail, n - avail);
    s.played.store(played + avail, std::memory_order_release);
    s.starved.store(0, std::memory_order_relaxed);
  }
  copy(left, right, n);
  return n;
}

}  // namespace bus

namespace rt {

std::uint64_t fill(RenderHandle& handle, float* left, float* right, std::uint64_t frames) {
  if (handle.busy.exchange(true, std::memory_order_seq_cst)) {
    zero(left, frames);
    zero(right, frames);
    return frames;
  }
  if (!handle.running.load(std::memory_order_seq_cst)) {
    handle.busy.store(false, std::memory_order_release);
    zero(left, frames);
    zero(right, frames);
    return frames;
  }
  handle.fills.fetch_add(1, std::memory_order_seq_cst);
  PlaybackState* state = handle.published.load(std::memory_order_seq_cst);
  PlaybackState* previous = handle.in_use.exchange(state, std::memory_order_seq_cst);
  PlaybackState* source = nullptr;
  if (state != nullptr && state->handover.pending.exchange(false, std::memory_order_acq_rel)) {
    if (state->handover.from != nullptr && state->handover.from == previous)
      source = previous;
    else
      handle.hard_switches.fetch_add(1, std::memory_order_relaxed);
  }
  const std::uint64_t count = bus::render(handle, state, source, left, right, frames);
  handle.busy.store(false, std::memory_order_release);
  return count;
}

}  // namespace rt

}  // namespace dravenil::audio

extern "C" std::uint32_t dravenil_rt_fill(std::uint64_t handle, float* left, float* right,
                                          std::uint32_t frames) noexcept {
  using dravenil::audio::AllocationWatch;
  const auto l = reinterpret_cast<std::uintptr_t>(left);
  const auto r = reinterpret_cast<std::uintptr_t>(right);
  if (handle == 0) return 0;
  if (left == nullptr || l % alignof(float) != 0) return 0;
  if (right == nullptr || r % alignof(float) != 0) return 0;
  const std::uint64_t apart = l > r ? l - r : r - l;
  if (apart < static_cast<std::uint64_t>(frames) * sizeof(float)) return 0;

  const AllocationWatch* watch = dravenil::audio::installed_watch.load(std::memory_order_acquire);
  if (watch != nullptr && watch->enter != nullptr) watch->enter();
  const std::uint64_t count =
      dravenil::audio::rt::fill(*reinterpret_cast<dravenil::audio::RenderHandle*>(handle), left, right, frames);
  if (watch != nullptr && watch->leave != nullptr) {
    if (const std::uint64_t seen = watch->leave(); seen != 0)
      std::fprintf(stderr, "dravenil: the realtime fill allocated or freed memory %llu times\n",
                   static_cast<unsigned long long>(seen));
  }
  return count > UINT32_MAX ? frames : static_cast<std::uint32_t>(count);
}
