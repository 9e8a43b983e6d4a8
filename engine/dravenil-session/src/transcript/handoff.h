#pragma once

// A one-slot hand-off between two threads: the transcription worker sends one
// value-or-error, the call that stages the result blocks until it arrives.
// Either side may go away first; the other then learns it instead of waiting
// for ever: a send to a receiver that is gone fails, and a receive whose
// sender ended without sending reports the disconnection.

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace dravenil::session::transcript::handoff {

// What a side learns when the other one is gone.
struct Disconnected {
  friend bool operator==(const Disconnected&, const Disconnected&) = default;
};

namespace detail {
template <class T>
struct Slot {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<T> value;
  bool sender_alive = true;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Receiver;
template <class T>
class Sender;
template <class T>
std::pair<Sender<T>, Receiver<T>> channel();

template <class T>
class Sender {
 public:
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // Hands `value` over without waiting. Fails when the receiver is gone; a
  // hand-off carries one message, so a second send fails too.
  std::expected<void, Disconnected> send(T value) {
    if (!slot_) return std::unexpected(Disconnected{});
    {
      std::lock_guard lock(slot_->mutex);
      if (!slot_->receiver_alive || slot_->value) return std::unexpected(Disconnected{});
      slot_->value.emplace(std::move(value));
    }
    slot_->changed.notify_all();
    return {};
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Sender(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  void close() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->sender_alive = false;
    }
    slot_->changed.notify_all();
    slot_.reset();
  }

  std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_alive = false;
    // A value nobody will take is released with the slot's last owner.
  }

  // Blocks until the value arrives; Disconnected (as the error) when the
  // sender ended without sending, or the value was already taken.
  std::expected<T, Disconnected> receive() {
    if (!slot_) return std::unexpected(Disconnected{});
    std::unique_lock lock(slot_->mutex);
    slot_->changed.wait(lock, [&] { return slot_->value.has_value() || !slot_->sender_alive; });
    if (!slot_->value) return std::unexpected(Disconnected{});
    T taken = std::move(*slot_->value);
    slot_->value.reset();
    // One message per hand-off: nothing more can come.
    slot_->sender_alive = false;
    return taken;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Receiver(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  std::shared_ptr<detail::Slot<T>> slot_;
};

// A new hand-off of capacity 1.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto slot = std::make_shared<detail::Slot<T>>();
  return {Sender<T>(slot), Receiver<T>(slot)};
}

}  // namespace dravenil::session::transcript::handoff
