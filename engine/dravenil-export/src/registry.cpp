#include "dravenil-export/registry.h"

namespace dravenil::exporting::registry {

namespace {

std::mutex jobs_mutex;

Map& jobs_map() {
  // Never destroyed: a job thread may still hold a share of its state while the
  // process exits.
  static Map* map = new Map();
  return *map;
}

}  // namespace

Locked lock_jobs() { return Locked{std::unique_lock(jobs_mutex), jobs_map()}; }

std::optional<Entry> insert(Locked& jobs, const core::RequestId& id, Entry entry) {
  auto [at, inserted] = jobs.map.try_emplace(id, std::move(entry));
  if (inserted) return std::nullopt;
  std::optional<Entry> previous(std::move(at->second));
  at->second = std::move(entry);
  return previous;
}

}  // namespace dravenil::exporting::registry
