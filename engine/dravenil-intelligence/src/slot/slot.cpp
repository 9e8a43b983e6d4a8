#include "dravenil-intelligence/slot/slot.h"

#include "dravenil-core/engine_error.h"
#include "dravenil-intelligence/engine/speech_model.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace dravenil::intelligence::slot {

using core::EngineError;
using lease::LeaseState;
using lease::Status;

namespace {

constexpr auto wake_interval = std::chrono::milliseconds(20);
// A lease not polled for more than this many whole seconds loses its place
// (queued) or is reported revoked (granted, then lapsed) ...
constexpr std::uint64_t poll_limit_seconds = 4;
// ... and a lapsed one gives the slot back after more than this many.
constexpr std::uint64_t lapse_limit_seconds = 9;

void remove_ticket(std::deque<std::pair<std::uint64_t, Purpose>>& queue, std::uint64_t number) {
  std::erase_if(queue, [&](const auto& entry) { return entry.first == number; });
}

}  // namespace

// ---- Turn ----

Turn::Turn(std::shared_ptr<Slot> slot, std::optional<Resident> resident)
    : slot_(std::move(slot)), resident_(std::move(resident)) {}

Turn::Turn(Turn&& other) noexcept : slot_(std::move(other.slot_)), resident_(std::move(other.resident_)) {
  other.resident_.reset();
}

Turn::~Turn() {
  if (slot_) slot_->end_turn(std::move(resident_));
}

bool Turn::holds(const core::ModelId& id) const { return resident_ && resident_->id == id; }

std::unique_ptr<engine::LoadedModel> Turn::take_resident(const core::ModelId& id) {
  if (!holds(id)) return nullptr;
  auto model = std::move(resident_->model);
  resident_.reset();
  return model;
}

void Turn::keep(const core::ModelId& id, std::unique_ptr<engine::LoadedModel> model) {
  std::optional<Resident> previous = std::move(resident_);
  resident_ = Resident{std::move(model), id};
  previous.reset();
}

// ---- Ticket ----

Ticket::Ticket(std::shared_ptr<Slot> slot, std::uint64_t number, Purpose purpose)
    : slot_(std::move(slot)), number_(number), purpose_(purpose) {}

Ticket::Ticket(Ticket&& other) noexcept
    : slot_(std::move(other.slot_)), number_(other.number_), purpose_(other.purpose_), served_(other.served_) {}

Ticket::~Ticket() {
  if (slot_ && !served_) slot_->drop_ticket(number_);
}

std::optional<Turn> Ticket::wait(const std::function<bool()>& cancelled) {
  if (!slot_ || served_) return std::nullopt;
  auto turn = slot_->wait_for(number_, purpose_, &cancelled);
  if (turn) served_ = true;
  return turn;
}

// ---- Slot ----

Slot::Slot(std::shared_ptr<const lease::LeaseClock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<Slot> Slot::make(std::shared_ptr<const lease::LeaseClock> clock) {
  return std::make_shared<Slot>(std::move(clock));
}

bool Slot::has_resident() const {
  std::lock_guard lock(mutex_);
  return state_.resident.has_value();
}

bool Slot::busy() const {
  std::lock_guard lock(mutex_);
  return state_.busy;
}

Ticket Slot::enqueue(const Purpose& purpose) {
  std::lock_guard lock(mutex_);
  const std::uint64_t number = state_.next_ticket++;
  state_.queue.emplace_back(number, purpose);
  if (state_.busy || state_.queue.size() > 1) queue_waits_.fetch_add(1, std::memory_order_relaxed);
  return Ticket(shared_from_this(), number, purpose);
}

Turn Slot::acquire(const Purpose& purpose) {
  Ticket ticket = enqueue(purpose);
  auto turn = wait_for(ticket.number_, purpose, nullptr);
  ticket.served_ = true;
  return std::move(*turn);
}

std::optional<Turn> Slot::wait_for(std::uint64_t number, const Purpose& purpose,
                                   const std::function<bool()>* cancelled) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (sweep_locked(clock_->now())) changed_.notify_all();
    if (!state_.queue.empty() && state_.queue.front().first == number && !state_.busy) {
      state_.queue.pop_front();
      state_.busy = true;
      std::optional<Resident> resident = std::move(state_.resident);
      state_.resident.reset();
      lock.unlock();
      return turn_with(purpose, std::move(resident));
    }
    if (cancelled && *cancelled && (*cancelled)()) return std::nullopt;
    changed_.wait_for(lock, wake_interval);
  }
}

Turn Slot::turn_with(const Purpose& purpose, std::optional<Resident> resident) {
  if (resident && purpose.is_job_for(resident->id)) return Turn(shared_from_this(), std::move(resident));
  // Unloaded before the turn begins; the slot stays busy meanwhile.
  resident.reset();
  return Turn(shared_from_this(), std::nullopt);
}

void Slot::end_turn(std::optional<Resident> resident) {
  std::unique_lock lock(mutex_);
  if (resident) state_.resident = std::move(resident);
  hand_on(lock);
}

void Slot::hand_on(std::unique_lock<std::mutex>& lock) {
  std::optional<Resident> evicted;
  if (state_.resident && (state_.queue.empty() || !state_.queue.front().second.is_job_for(state_.resident->id))) {
    evicted = std::move(state_.resident);
    state_.resident.reset();
  }
  lock.unlock();
  evicted.reset();
  lock.lock();
  state_.busy = false;
  lock.unlock();
  changed_.notify_all();
}

void Slot::drop_ticket(std::uint64_t number) {
  std::unique_lock lock(mutex_);
  remove_ticket(state_.queue, number);
  if (state_.busy || !state_.resident) {
    lock.unlock();
    changed_.notify_all();
    return;
  }
  // A resident kept for the departing job goes unless the new first user is
  // a job for the same model.
  state_.busy = true;
  hand_on(lock);
}

bool Slot::sweep_locked(lease::Elapsed now) {
  bool changed = false;
  for (auto& [id, record] : state_.leases.records) {
    const std::uint64_t elapsed = lease::whole_seconds_between(record.last_poll, now);
    switch (record.status) {
      case Status::queued:
        if (elapsed > poll_limit_seconds) {
          remove_ticket(state_.queue, record.ticket);
          record.status = Status::revoked;
          changed = true;
        }
        break;
      case Status::granted:
        // Lapsed, but still holding the slot: not a change anyone waits for.
        if (elapsed > poll_limit_seconds) record.status = Status::lapsed;
        break;
      case Status::lapsed:
        if (elapsed > lapse_limit_seconds) {
          record.status = Status::revoked;
          state_.busy = false;
          changed = true;
        }
        break;
      case Status::revoked:
      case Status::released:
        break;
    }
  }
  return changed;
}

std::expected<LeaseState, EngineError> Slot::poll_locked(const core::LeaseId& lease, lease::Elapsed now,
                                                         std::optional<Resident>& evicted) {
  sweep_locked(now);
  const auto found = state_.leases.records.find(lease.uuid());
  if (found == state_.leases.records.end()) return std::unexpected(EngineError::UnknownLease{});
  lease::Record& record = found->second;
  switch (record.status) {
    case Status::released:
      return LeaseState::released();
    case Status::revoked:
    case Status::lapsed:
      return LeaseState::revoked();
    case Status::granted:
      record.last_poll = now;
      return LeaseState::granted();
    case Status::queued:
      break;
  }
  record.last_poll = now;
  if (!state_.queue.empty() && state_.queue.front().first == record.ticket && !state_.busy) {
    record.status = Status::granted;
    state_.queue.pop_front();
    state_.busy = true;
    evicted = std::move(state_.resident);
    state_.resident.reset();
    return LeaseState::granted();
  }
  std::uint64_t ahead = 0;
  const auto place = std::find_if(state_.queue.begin(), state_.queue.end(),
                                  [&](const auto& entry) { return entry.first == record.ticket; });
  if (place != state_.queue.end()) ahead = static_cast<std::uint64_t>(place - state_.queue.begin());
  if (state_.busy) ++ahead;
  return LeaseState::queued_behind(
      static_cast<std::uint32_t>(std::min<std::uint64_t>(ahead, std::numeric_limits<std::uint32_t>::max())));
}

lease::LeaseGrant Slot::lease(const core::RequestId& request) {
  std::unique_lock lock(mutex_);
  const lease::Elapsed now = clock_->now();
  core::LeaseId lease_id;
  if (const auto known = state_.leases.requests.find(request.uuid()); known != state_.leases.requests.end()) {
    lease_id = known->second;
  } else {
    lease_id = core::LeaseId::make();
    const std::uint64_t number = state_.next_ticket++;
    state_.queue.emplace_back(number, Purpose::lease());
    state_.leases.records.emplace(lease_id.uuid(), lease::Record{lease_id, now, number, Status::queued});
    state_.leases.requests.emplace(request.uuid(), lease_id);
  }
  std::optional<Resident> evicted;
  const auto state = poll_locked(lease_id, now, evicted);
  lock.unlock();
  evicted.reset();
  changed_.notify_all();
  return lease::LeaseGrant{lease_id, state.value_or(LeaseState::revoked())};
}

std::expected<LeaseState, EngineError> Slot::lease_state(const core::LeaseId& lease) {
  std::unique_lock lock(mutex_);
  std::optional<Resident> evicted;
  auto state = poll_locked(lease, clock_->now(), evicted);
  lock.unlock();
  evicted.reset();
  changed_.notify_all();
  return state;
}

std::expected<void, EngineError> Slot::release(const core::LeaseId& lease) {
  std::unique_lock lock(mutex_);
  sweep_locked(clock_->now());
  const auto found = state_.leases.records.find(lease.uuid());
  if (found == state_.leases.records.end()) return std::unexpected(EngineError::UnknownLease{});
  lease::Record& record = found->second;
  switch (record.status) {
    case Status::queued:
      remove_ticket(state_.queue, record.ticket);
      record.status = Status::released;
      break;
    case Status::granted:
      state_.busy = false;
      record.status = Status::released;
      break;
    case Status::lapsed:
      state_.busy = false;
      record.status = Status::revoked;
      break;
    case Status::revoked:
    case Status::released:
      return {};
  }
  lock.unlock();
  changed_.notify_all();
  return {};
}

}  // namespace dravenil::intelligence::slot
