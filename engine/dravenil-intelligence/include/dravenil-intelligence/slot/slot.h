#pragma once

// The model slot: the machine runs one speech model at a time, and every user
// of that capacity takes its turn here, strictly in order of arrival: whisper
// jobs, model preparations and the application's leases (slot/lease.h).
//
// The slot keeps the last loaded whisper model (the resident) between turns
// only while the next user in the queue is a job for the same model; any
// other next user, or an empty queue, unloads it first, so an application
// model never shares the machine with a resident whisper model.
//
// One lock guards the state, and it is never held while a model is unloaded:
// an evicted resident is released after unlocking with `busy` still set, so
// nobody starts meanwhile. Waiters sleep on one condition variable with a
// 20 ms timeout, sweeping abandoned leases on every wake-up.
//
//     auto ticket = slot->enqueue(Purpose::job(id));      // caller's thread
//     auto turn = ticket.wait([&] { return cancelled(); });  // job thread
//     if (!turn) return;                                   // left the queue
//     auto model = turn->take_resident(id);  // or load one
//     ...
//     turn->keep(id, std::move(model));      // stays for the next job
//     // dropping the turn hands the slot on

#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-intelligence/slot/lease.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace dravenil::core {
struct EngineError;
}

namespace dravenil::intelligence::engine {
class LoadedModel;
}

namespace dravenil::intelligence::slot {

struct Purpose {
  enum class Kind : std::uint8_t { job, prepare, lease };
  Kind kind = Kind::prepare;
  core::ModelId model;  // a job's model

  static Purpose job(const core::ModelId& model) { return {Kind::job, model}; }
  static Purpose prepare() { return {Kind::prepare, {}}; }
  static Purpose lease() { return {Kind::lease, {}}; }
  bool is_job_for(const core::ModelId& id) const { return kind == Kind::job && model == id; }
};

struct Resident {
  std::unique_ptr<engine::LoadedModel> model;
  core::ModelId id;
};

struct SlotState {
  std::deque<std::pair<std::uint64_t, Purpose>> queue;
  lease::Leases leases;
  std::uint64_t next_ticket = 0;
  std::optional<Resident> resident;
  bool busy = false;
};

class Slot;

// The right to use the machine; ending it (dropping it) hands the slot on.
class Turn {
 public:
  Turn(Turn&&) noexcept;
  Turn& operator=(Turn&&) = delete;
  ~Turn();

  // The resident model when it is `id`'s; it leaves the turn.
  std::unique_ptr<engine::LoadedModel> take_resident(const core::ModelId& id);
  bool holds(const core::ModelId& id) const;

  // The turn now holds this model as its resident; one it held is unloaded.
  void keep(const core::ModelId& id, std::unique_ptr<engine::LoadedModel> model);

 private:
  friend class Slot;
  Turn(std::shared_ptr<Slot> slot, std::optional<Resident> resident);

  std::shared_ptr<Slot> slot_;
  std::optional<Resident> resident_;
};

// A place in the queue; dropping one never served takes it out.
class Ticket {
 public:
  Ticket(Ticket&&) noexcept;
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket();

  // Waits for the turn; nothing when `cancelled` reports true first.
  std::optional<Turn> wait(const std::function<bool()>& cancelled);

  std::uint64_t number() const { return number_; }

 private:
  friend class Slot;
  Ticket(std::shared_ptr<Slot> slot, std::uint64_t number, Purpose purpose);

  std::shared_ptr<Slot> slot_;
  std::uint64_t number_ = 0;
  Purpose purpose_;
  bool served_ = false;
};

class Slot : public std::enable_shared_from_this<Slot> {
 public:
  static std::shared_ptr<Slot> make(std::shared_ptr<const lease::LeaseClock> clock);

  Ticket enqueue(const Purpose& purpose);
  // enqueue, then an uncancellable wait.
  Turn acquire(const Purpose& purpose);

  lease::LeaseGrant lease(const core::RequestId& request);
  std::expected<lease::LeaseState, core::EngineError> lease_state(const core::LeaseId& lease);
  std::expected<void, core::EngineError> release(const core::LeaseId& lease);

  // Tickets that were not served at once (leases not counted).
  std::uint64_t queue_waits() const { return queue_waits_.load(std::memory_order_relaxed); }

  // For tests and diagnostics: whether a resident is kept and a turn or a
  // lease holds the slot.
  bool has_resident() const;
  bool busy() const;

  explicit Slot(std::shared_ptr<const lease::LeaseClock> clock);

 private:
  friend class Ticket;
  friend class Turn;

  std::optional<Turn> wait_for(std::uint64_t number, const Purpose& purpose, const std::function<bool()>* cancelled);
  Turn turn_with(const Purpose& purpose, std::optional<Resident> resident);
  void end_turn(std::optional<Resident> resident);
  void drop_ticket(std::uint64_t number);
  // Called with the lock held; returns with it released.
  void hand_on(std::unique_lock<std::mutex>& lock);
  bool sweep_locked(lease::Elapsed now);
  // The lease's state after a poll; may take the resident out for the caller
  // to release after unlocking.
  std::expected<lease::LeaseState, core::EngineError> poll_locked(const core::LeaseId& lease, lease::Elapsed now,
                                                                  std::optional<Resident>& evicted);

  std::shared_ptr<const lease::LeaseClock> clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  SlotState state_;
  std::atomic<std::uint64_t> queue_waits_{0};
};

}  // namespace dravenil::intelligence::slot
