#pragma once

// Publication and retirement of playback states. Each new state is published
// through the handle's one atomic pointer; the state it replaces waits in
// the retire list, stamped with the fill count read after the publication,
// until two further fill calls have begun: the call that may still have been
// reading the old state has then ended (fills never overlap, and a call sets
// `busy` before it counts itself). With the output stopped nothing can be
// reading, so everything retired is freed at once.
//
// Control side only, under the transport's control mutex. The list is
// reserved once, so publishing allocates nothing beyond the new state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dravenil-audio/transport/render_handle.h"
#include "dravenil-core/saturating.h"

namespace dravenil::audio {

// `State` is a pointer-like owner of a PlaybackState (the transport uses
// std::shared_ptr<PlaybackState>); dropping it frees the state.
template <class State>
class Retirer {
 public:
  static constexpr std::size_t limit = 1024;

  Retirer() { retired_.reserve(limit); }

  // Publishes `state` and retires the current one. A full retire list (the
  // realtime side stopped calling while running) is emptied first, with
  // the realtime side held off while that happens, and counted.
  void publish(RenderHandle& handle, State state) {
    if (retired_.size() >= limit) {
      ++overflows_;
      const bool was_running = handle.running.exchange(false, std::memory_order_seq_cst);
      handle.wait_idle();
      handle.in_use.store(nullptr, std::memory_order_seq_cst);
      retired_.clear();
      if (was_running) handle.running.store(true, std::memory_order_seq_cst);
    }
    // The address is stored before the stamp is read.
    handle.published.store(std::to_address(state), std::memory_order_seq_cst);
    const std::uint64_t stamp = handle.fills.load(std::memory_order_seq_cst);
    if (current_) retired_.emplace_back(stamp, std::move(*current_));
    current_ = std::move(state);
    sweep(handle);
  }

  // Frees the retired states no fill can still be reading: with the output
  // running, those stamped s with fills ≥ s + 2 (a stamp of 2^64 − 2 or
  // more never qualifies); stopped, all of them once no fill runs.
  void sweep(RenderHandle& handle) {
    if (!handle.running.load(std::memory_order_seq_cst)) {
      handle.wait_idle();
      retired_.clear();
      return;
    }
    const std::uint64_t fills = handle.fills.load(std::memory_order_seq_cst);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < retired_.size(); ++i) {
      const std::uint64_t s = retired_[i].first;
      const bool free = s < UINT64_MAX - 1 && fills >= core::sat_add(s, 2);
      if (!free) {
        if (kept != i) retired_[kept] = std::move(retired_[i]);
        ++kept;
      }
    }
    while (retired_.size() > kept) retired_.pop_back();
  }

  // Stops the realtime side and frees everything, the current state too.
  void clear(RenderHandle& handle) {
    handle.running.store(false, std::memory_order_seq_cst);
    handle.wait_idle();
    handle.in_use.store(nullptr, std::memory_order_seq_cst);
    handle.published.store(nullptr, std::memory_order_seq_cst);
    retired_.clear();
    current_.reset();
  }

  const std::optional<State>& current() const { return current_; }
  std::size_t retired() const { return retired_.size(); }
  std::uint64_t overflows() const { return overflows_; }

 private:
  std::vector<std::pair<std::uint64_t, State>> retired_;
  std::optional<State> current_;
  std::uint64_t overflows_ = 0;
};

}  // namespace dravenil::audio
