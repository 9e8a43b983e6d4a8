#pragma once

// The process-wide map of export jobs by request id. Starting an export is
// idempotent per id: the same id with an equal fingerprint rejoins the job
// already started (settled or not); the same id for anything else fails with
// RequestIdReused. Entries are only added: an id that started successfully
// stays claimed, and its job's result reachable, until the process ends. A
// start that fails records nothing, so the id may be used again.
//
// The map's lock is held through the whole look-up, start and insert (building
// the job and starting its thread included), so two starts with one id cannot
// both start a job. Lock order: this map, then the session's core lock, then
// the job runner's own locks.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-export/fingerprint.h"
#include "dravenil-export/job_state.h"

namespace dravenil::exporting::registry {

struct Entry {
  Fingerprint fingerprint;
  // A share of the job's JobState<T> for start_once, whose `type` is typeid(T);
  // a placeholder that only marks the id as used for start_owned and start_unique.
  std::shared_ptr<void> job;
  std::type_index type = typeid(void);
};

using Map = std::map<core::RequestId, Entry>;

// The map, locked for as long as the answer is held.
struct Locked {
  std::unique_lock<std::mutex> lock;
  Map& map;
};
Locked lock_jobs();

// Stores `entry` under `id`; a previous entry is handed back for the caller to release.
std::optional<Entry> insert(Locked& jobs, const core::RequestId& id, Entry entry);

template <class T>
using StartOnce = std::move_only_function<core::Result<std::shared_ptr<JobState<T>>>()>;

template <class T>
core::Result<std::shared_ptr<JobState<T>>> start_once(const core::RequestId& id, Fingerprint fingerprint,
                                                      StartOnce<T> start) {
  auto jobs = lock_jobs();
  if (auto found = jobs.map.find(id); found != jobs.map.end()) {
    const Entry& entry = found->second;
    if (entry.fingerprint == fingerprint && entry.type == std::type_index(typeid(T))) {
      return std::static_pointer_cast<JobState<T>>(entry.job);
    }
    return std::unexpected(core::EngineError::RequestIdReused{id});
  }
  auto state = DRAVENIL_TRY(start());
  insert(jobs, id, Entry{std::move(fingerprint), state, typeid(T)});
  return state;
}

// The timeline compile: a repeated id with an equal fingerprint compiles again.
template <class R>
core::Result<R> start_owned(const core::RequestId& id, Fingerprint fingerprint,
                            std::move_only_function<core::Result<R>()> compile) {
  auto jobs = lock_jobs();
  const auto found = jobs.map.find(id);
  if (found != jobs.map.end() && !(found->second.fingerprint == fingerprint)) {
    return std::unexpected(core::EngineError::RequestIdReused{id});
  }
  auto compiled = DRAVENIL_TRY(compile());
  if (found == jobs.map.end()) insert(jobs, id, Entry{std::move(fingerprint), std::make_shared<char>(0), typeid(void)});
  return compiled;
}

// A stream starts once per request id, whatever was asked the first time.
template <class Q>
core::Result<Q> start_unique(const core::RequestId& id, Fingerprint fingerprint,
                             std::move_only_function<core::Result<Q>()> start) {
  auto jobs = lock_jobs();
  if (jobs.map.contains(id)) return std::unexpected(core::EngineError::RequestIdReused{id});
  auto started = DRAVENIL_TRY(start());
  insert(jobs, id, Entry{std::move(fingerprint), std::make_shared<char>(0), typeid(void)});
  return started;
}

}  // namespace dravenil::exporting::registry
