#include "dravenil-audio/transport/transport.h"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-core/saturating.h"
#include "transport/control.h"
#include "transport/plan.h"
#include "transport/playback_state.h"
#include "transport/prefetch.h"
#include "transport/range_rest.h"

namespace dravenil::audio {

using core::EngineError;

namespace {

constexpr std::chrono::milliseconds prefetch_period{250};

// The first track of `plan` that cannot play: faulted, or a feed that is
// not ready.
std::optional<EngineError> unready_track(const Plan& plan) {
  for (const PlanTrack& t : plan.tracks) {
    if (t.is_faulted() || !feed_ready(t.feed)) return EngineError::TrackNotReady{t.track};
  }
  return std::nullopt;
}

EngineError invalid_range() { return EngineError::InvalidRange{}; }

}  // namespace

Transport::Transport(std::shared_ptr<Control> control, std::jthread prefetch)
    : control_(std::move(control)), prefetch_(std::move(prefetch)) {}

core::Result<Transport> Transport::make() {
  auto control = std::make_shared<Control>();
  try {
    auto thread = prefetch::spawn(control, prefetch_period);
    return Transport(std::move(control), std::move(thread));
  } catch (const std::system_error& e) {
    return std::unexpected(EngineError::IoError{"", fmt::format("cannot start the prefetch thread: {}", e.what())});
  }
}

Transport::~Transport() { end(); }

const std::shared_ptr<RenderHandle>& Transport::handle() const { return control_->handle; }

void Transport::load(const core::edl::Playlist& playlist, std::uint32_t rate, std::vector<TransportTrack> tracks,
                     bool monitor_original) {
  (void)load_with_preview(playlist, rate, std::move(tracks), monitor_original, std::nullopt);
}

core::Result<void> Transport::load_with_preview(const core::edl::Playlist& playlist, std::uint32_t rate,
                                                std::vector<TransportTrack> tracks, bool monitor_original,
                                                std::optional<PreviewSettings> preview) {
  if (preview && preview->rate != rate) return std::unexpected(invalid_range());
  auto plan = Plan::make(playlist, rate, std::move(tracks), monitor_original, preview);
  auto lock = control_->command();
  ControlState& in = control_->locked;
  auto carried = range::carried(in.current(), *plan);
  control_->swap(lock, SwapRequest{std::move(plan), SwapAnchor{}, carried, std::nullopt, false});
  return {};
}

core::Result<void> Transport::play() {
  auto lock = control_->command();
  ControlState& in = control_->locked;
  PlaybackState* s = in.current();
  if (s) {
    if (auto e = unready_track(*s->plan)) return std::unexpected(std::move(*e));
  }
  const TransportState old = in.state;
  if (old != TransportState::playing) in.state = TransportState::buffering;
  if (s) s->rolling.store(old == TransportState::playing, std::memory_order_release);
  control_->watch(in);
  control_->notify(in);
  return {};
}

void Transport::pause() {
  auto lock = control_->command();
  ControlState& in = control_->locked;
  control_->enter(in, in.state == TransportState::stopped ? TransportState::stopped : TransportState::paused);
}

void Transport::seek(std::uint64_t frame) {
  auto lock = control_->command();
  ControlState& in = control_->locked;
  const PlaybackState* s = in.current();
  if (!s) return;
  control_->swap(lock, SwapRequest{s->plan, SwapAnchor{frame}, std::nullopt, std::nullopt, true});
}

core::Result<void> Transport::play_range(std::uint64_t start, std::uint64_t end, std::uint64_t gap, const RangeAt& at) {
  // A faded handover still waiting for the realtime side is let through
  // first (up to 100 ms), so two range commands in a row both crossfade.
  const auto waiting_since = std::chrono::steady_clock::now();
  for (int phase = 0;; phase = 1) {
    auto lock = control_->command();
    ControlState& in = control_->locked;
    PlaybackState* s = in.current();
    if (!s) return {};
    const Plan& plan = *s->plan;
    const std::uint64_t len = plan.length();
    const std::uint64_t shortest = 2 * plan.constants.edge_fade;
    const auto valid = [&](std::uint64_t a, std::uint64_t b) {
      const std::uint64_t e = std::min(b, len);
      return a < e && e - a >= shortest;
    };
    if (!valid(start, end)) return std::unexpected(invalid_range());
    const PlayRange range{start, std::min(end, len), gap};

    std::uint64_t from = start;
    std::optional<PlayRange> next;
    if (const auto* resume = std::get_if<RangeAt::Resume>(&at.at)) {
      if (resume->from < range.start || resume->from >= range.end) return std::unexpected(invalid_range());
      from = resume->from;
      if (resume->then) {
        if (!valid(resume->then->start, resume->then->end)) return std::unexpected(invalid_range());
        next = PlayRange{resume->then->start, std::min(resume->then->end, len), resume->then->gap};
      } else if (s->schedule) {
        next = s->schedule->waiting();
      }
    } else if (std::holds_alternative<RangeAt::Wrap>(at.at) && s->schedule) {
      // Takes over at the end of the cycle now playing.
      s->schedule->replace(range);
      return {};
    }
    if (auto e = unready_track(plan)) return std::unexpected(std::move(*e));

    const bool playing =
        in.state == TransportState::playing && control_->handle->running.load(std::memory_order_seq_cst);
    if (playing) {
      if (phase == 0 && s->handover.pending.load(std::memory_order_acquire)) {
        // Keeps the state alive while the lock is let go.
        const std::shared_ptr<PlaybackState> held = *in.current_ptr();
        lock.unlock();
        while (held->handover.pending.load(std::memory_order_acquire) &&
               control_->handle->running.load(std::memory_order_seq_cst) &&
               std::chrono::steady_clock::now() - waiting_since < std::chrono::milliseconds(100)) {
          std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        continue;
      }
      control_->swap(lock, SwapRequest{s->plan, SwapAnchor{from}, range, next, true});
      return {};
    }
    auto state = control_->build(in, s->plan, from, range, next);
    control_->publish(in, std::move(state), TransportState::buffering);
    control_->watch(in);
    return {};
  }
}

std::optional<RangeRest> Transport::range_rest(std::uint64_t behind) {
  auto lock = control_->command();
  const PlaybackState* s = control_->locked.current();
  if (!s) return std::nullopt;
  return range::rest(*s, behind);
}

Position Transport::position() {
  auto lock = control_->command();
  ControlState& in = control_->locked;
  control_->watch(in);
  Position p;
  if (const PlaybackState* s = in.current()) {
    const std::uint64_t c = audible_count(*s);
    if (s->schedule) {
      const CyclePass r = s->schedule->observe(c);
      const std::uint64_t len = r.end - r.start;
      p.frames = r.start + std::min(r.offset, len);
      p.range = RangeStatus{r.start, r.end, r.gap, r.repeats + (r.offset >= len ? 1 : 0)};
    } else {
      p.frames = std::min(core::sat_add(s->base, c), s->plan->length());
    }
  }
  const RenderHandle& h = *control_->handle;
  p.xruns = h.xruns.load(std::memory_order_relaxed);
  p.underruns = h.underruns.load(std::memory_order_relaxed);
  p.retire_len = in.retirer.retired();
  p.state = in.state;
  return p;
}

void Transport::end() {
  if (!control_) return;
  RenderHandle& h = *control_->handle;
  h.running.store(false, std::memory_order_seq_cst);
  h.wait_idle();
  h.in_use.store(nullptr, std::memory_order_seq_cst);
  control_->shut_down();
  if (prefetch_ && prefetch_->joinable()) prefetch_->join();
  prefetch_.reset();
  std::lock_guard guard(control_->mutex);
  control_->locked.retirer.clear(h);
}

std::shared_ptr<RenderHandle> Transport::shutdown() && {
  end();
  auto handle = control_ ? control_->handle : nullptr;
  control_.reset();
  return handle;
}

void Transport::engine_started() {
  std::lock_guard guard(control_->mutex);
  control_->handle->running.store(true, std::memory_order_seq_cst);
  control_->locked.retirer.sweep(*control_->handle);
  control_->notify(control_->locked);
}

void Transport::engine_stopped() {
  std::lock_guard guard(control_->mutex);
  RenderHandle& h = *control_->handle;
  h.running.store(false, std::memory_order_seq_cst);
  h.wait_idle();
  h.in_use.store(nullptr, std::memory_order_seq_cst);
  control_->locked.retirer.sweep(h);
}

void Transport::set_xrun_count(std::uint64_t total) { control_->handle->xruns.store(total, std::memory_order_relaxed); }

std::vector<EngineError> Transport::faulted_tracks() {
  auto lock = control_->command();
  std::vector<EngineError> out;
  if (const PlaybackState* s = control_->locked.current()) {
    for (const PlanTrack& t : s->plan->tracks) {
      if (t.is_faulted()) out.emplace_back(EngineError::CacheUnreadable{t.track});
    }
  }
  return out;
}

std::uint64_t Transport::retire_overflows() {
  auto lock = control_->command();
  return control_->locked.retirer.overflows();
}

bool Transport::monitor_adjusted() {
  auto lock = control_->command();
  const PlaybackState* s = control_->locked.current();
  if (!s) return false;
  for (const PlanTrack& t : s->plan->tracks) {
    for (const core::LaneId& lane : t.lanes) {
      const TrackMix m = strip::remembered(control_->locked.mix, t.lanes, lane);
      if (m.mute || m.solo || stored_gain(m.gain) != 1.0f) return true;
    }
  }
  return false;
}

void Transport::apply(const std::vector<LaneMixChange>& changes) {
  auto lock = control_->command();
  ControlState& in = control_->locked;
  PlaybackState* s = in.current();
  if (!s) return;
  std::vector<std::pair<std::size_t, bool>> solos;
  for (const LaneMixChange& c : changes) {
    if (c.strip >= s->strips.size() || c.lane >= s->strips[c.strip].lane_gains.size()) continue;
    TrackStrip& strip = s->strips[c.strip];
    LaneGain& lane = strip.lane_gains[c.lane];
    in.mix[lane.lane] = TrackMix{c.gain, c.mute, c.solo};
    lane.gain.store(stored_gain(c.gain), std::memory_order_relaxed);
    lane.mute.store(c.mute, std::memory_order_relaxed);
    solos.emplace_back(strip.solo_base + c.lane, c.solo);
  }
  // Every solo flag of the batch is published at once.
  s->solo.publish([&](auto& flags) {
    for (auto [i, on] : solos) {
      if (i < flags.size()) flags[i].store(static_cast<std::uint8_t>(on), std::memory_order_relaxed);
    }
  });
}

std::uint64_t Transport::mask_bytes() {
  auto lock = control_->command();
  const PlaybackState* s = control_->locked.current();
  if (!s) return 0;
  std::uint64_t bytes = 0;
  for (const PlanTrack& t : s->plan->tracks) {
    bytes += t.mask.segments().size() * sizeof(core::MaskSegment);
  }
  return bytes;
}

SwapStats Transport::swap_stats() {
  SwapStats stats;
  {
    auto lock = control_->command();
    const ControlState& in = control_->locked;
    stats.buffering_fallbacks = BufferingFallbacks{in.timed_out, in.read_failed, in.interrupted};
    stats.longest_preparation = in.longest_preparation;
  }
  const RenderHandle& h = *control_->handle;
  stats.faded_handovers = h.faded_handovers.load(std::memory_order_relaxed);
  stats.hard_switches = h.hard_switches.load(std::memory_order_relaxed);
  return stats;
}

}  // namespace dravenil::audio
