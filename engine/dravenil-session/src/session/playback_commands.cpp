// The playback commands of an open project: the transport driven under the
// core lock (core lock, then the transport's control mutex), the
// listen-to-original switch, and waveform reads that take no core lock.

#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/transport/transport.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "session/core.h"

namespace dravenil::session {

namespace {

// Runs `body` with the locked state and its transport; `absorb` folds the
// transport's unreadable tracks into the tracks first.
template <class Body>
auto on_transport(Core& core, bool absorb, Body&& body)
    -> decltype(body(std::declval<LockedCore&>(), std::declval<audio::Transport&>())) {
  LockedCore locked = DRAVENIL_TRY(absorb ? core.enter() : core.lock());
  audio::Transport* transport = DRAVENIL_TRY(locked->require_transport());
  return body(locked, *transport);
}

}  // namespace

core::Result<void> Session::play() {
  return on_transport(*core_, true, [](LockedCore&, audio::Transport& t) { return t.play(); });
}

core::Result<void> Session::pause() {
  return on_transport(*core_, true, [](LockedCore&, audio::Transport& t) -> core::Result<void> {
    t.pause();
    return {};
  });
}

core::Result<void> Session::seek(std::uint64_t position) {
  return on_transport(*core_, true, [&](LockedCore& locked, audio::Transport& t) -> core::Result<void> {
    t.seek(position);
    locked.core().publish(locked.open());
    return {};
  });
}

core::Result<void> Session::play_range(std::uint64_t start, std::uint64_t end, std::uint64_t gap,
                                       const audio::RangeAt& at) {
  return on_transport(*core_, true, [&](LockedCore& locked, audio::Transport& t) -> core::Result<void> {
    DRAVENIL_TRY(t.play_range(start, end, gap, at));
    locked.core().publish(locked.open());
    return {};
  });
}

core::Result<std::optional<audio::RangeRest>> Session::range_rest(std::uint64_t behind) {
  return on_transport(*core_, false,
                      [&](LockedCore&, audio::Transport& t) -> core::Result<std::optional<audio::RangeRest>> {
                        return t.range_rest(behind);
                      });
}

core::Result<audio::Position> Session::position() {
  return on_transport(*core_, true,
                      [](LockedCore&, audio::Transport& t) -> core::Result<audio::Position> { return t.position(); });
}

core::Result<std::uint64_t> Session::mask_bytes() {
  return on_transport(*core_, false,
                      [](LockedCore&, audio::Transport& t) -> core::Result<std::uint64_t> { return t.mask_bytes(); });
}

core::Result<audio::SwapStats> Session::swap_stats() {
  return on_transport(
      *core_, false, [](LockedCore&, audio::Transport& t) -> core::Result<audio::SwapStats> { return t.swap_stats(); });
}

core::Result<void> Session::engine_started() {
  return on_transport(*core_, false, [](LockedCore&, audio::Transport& t) -> core::Result<void> {
    t.engine_started();
    return {};
  });
}

core::Result<void> Session::engine_stopped() {
  return on_transport(*core_, false, [](LockedCore&, audio::Transport& t) -> core::Result<void> {
    t.engine_stopped();
    return {};
  });
}

core::Result<void> Session::set_xrun_count(std::uint64_t total) {
  return on_transport(*core_, false, [&](LockedCore&, audio::Transport& t) -> core::Result<void> {
    t.set_xrun_count(total);
    return {};
  });
}

core::Result<void> Session::monitor_original(bool original) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  bool wanted = original && locked->studio_store.switches.any_on();
  if (wanted) {
    // A job started by new settings cleared the flag and keeps it cleared
    // until it has its outcome; one rebuilding stale caches leaves it be.
    if (const auto job = core_->studio().current(); job && !job->outcome()) wanted = job->keep_monitor();
  }
  if (core_->monitor_original.exchange(wanted) != wanted) (void)core_->reflect_with(locked.open(), true, false);
  return {};
}

core::Result<core::PeaksAnswer> Session::peaks_level(const core::TrackId& track, std::uint32_t level,
                                                     std::uint64_t start, std::uint64_t end,
                                                     core::PeaksSource source) const {
  if (core_->closing.load()) return std::unexpected(core::EngineError::UnknownSession{});
  const bool heard = source == core::PeaksSource::heard && !core_->monitor_original.load();
  return core_->peaks().level(audio::CacheDir::in_bundle(core_->bundle()), track, level, start, end, heard);
}

}  // namespace dravenil::session
