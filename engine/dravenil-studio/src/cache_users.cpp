#include "dravenil-studio/cache_users.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace dravenil::studio {

namespace {

std::filesystem::path sidecar_path(const audio::CacheDir& cache, const CacheId& id) {
  auto path = cache.processed_path(id.track, id.key);
  path.replace_extension("json");
  return path;
}

}  // namespace

struct CacheUsers::Shared {
  // A retired cache's record and folder, kept until its last user lets go.
  struct Retired {
    std::optional<core::StudioRecord> record;
    audio::CacheDir cache;
  };

  std::mutex counts_mutex;
  std::unordered_map<CacheId, std::size_t> counts;
  std::mutex retired_mutex;
  std::unordered_map<CacheId, Retired> retired;
  std::condition_variable changed;
};

namespace {

std::mutex registries_mutex;
std::map<std::filesystem::path, std::weak_ptr<CacheUsers::Shared>>& registries() {
  static std::map<std::filesystem::path, std::weak_ptr<CacheUsers::Shared>> table;
  return table;
}

bool in_use(const std::unordered_map<CacheId, std::size_t>& counts, const CacheId& id) {
  auto found = counts.find(id);
  return found != counts.end() && found->second > 0;
}

}  // namespace

CacheUsers CacheUsers::for_cache(const std::filesystem::path& folder) {
  std::error_code error;
  // Resolving only the part that exists keeps one registry for a folder made later.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  if (error) canonical = folder;

  std::lock_guard lock(registries_mutex);
  auto& table = registries();
  std::erase_if(table, [](const auto& entry) { return entry.second.expired(); });
  if (auto found = table.find(canonical); found != table.end()) {
    if (auto shared = found->second.lock()) return CacheUsers(std::move(shared));
  }
  auto shared = std::make_shared<Shared>();
  table.insert_or_assign(canonical, shared);
  return CacheUsers(std::move(shared));
}

User CacheUsers::acquire(const CacheId& id) const {
  {
    std::lock_guard lock(shared_->counts_mutex);
    ++shared_->counts[id];
  }
  return User(shared_, id);
}

std::expected<bool, StudioError> CacheUsers::retire_record(const audio::CacheDir& cache,
                                                           const core::StudioRecord& record) const {
  return retire_inner(cache, CacheId{record.key, record.track_id}, record);
}

std::expected<bool, StudioError> CacheUsers::retire_inner(const audio::CacheDir& cache, const CacheId& id,
                                                          std::optional<core::StudioRecord> record) const {
  {
    std::lock_guard counts(shared_->counts_mutex);
    {
      std::lock_guard retired(shared_->retired_mutex);
      auto [entry, fresh] = shared_->retired.try_emplace(id, Shared::Retired{std::nullopt, cache});
      if (record) entry->second.record = std::move(record);
    }
    if (in_use(shared_->counts, id)) return false;
  }
  return remove_if_reclaimable(cache, id);
}

std::expected<bool, StudioError> CacheUsers::remove_if_reclaimable(const audio::CacheDir& cache,
                                                                   const CacheId& id) const {
  std::lock_guard counts(shared_->counts_mutex);
  if (in_use(shared_->counts, id)) return false;

  std::error_code ignored;
  std::filesystem::remove(cache.processed_pyramid_path(id.track, id.key), ignored);
  for (const auto& file : {cache.processed_path(id.track, id.key), sidecar_path(cache, id)}) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory) return std::unexpected(cache::io(file, error));
  }
  std::lock_guard retired(shared_->retired_mutex);
  shared_->retired.erase(id);
  return true;
}

bool CacheUsers::wait(const CacheId& id, std::chrono::milliseconds timeout) const {
  std::unique_lock counts(shared_->counts_mutex);
  shared_->changed.wait_for(counts, timeout, [&] { return !in_use(shared_->counts, id); });
  return !in_use(shared_->counts, id);
}

void CacheUsers::revive(const CacheId& id) const {
  std::lock_guard counts(shared_->counts_mutex);
  std::lock_guard retired(shared_->retired_mutex);
  shared_->retired.erase(id);
}

std::vector<core::StudioRecord> CacheUsers::retired_records() const {
  std::lock_guard counts(shared_->counts_mutex);
  std::lock_guard retired(shared_->retired_mutex);
  std::vector<core::StudioRecord> records;
  for (const auto& [id, entry] : shared_->retired)
    if (entry.record && in_use(shared_->counts, id)) records.push_back(*entry.record);
  return records;
}

std::size_t CacheUsers::users(const CacheId& id) const {
  std::lock_guard counts(shared_->counts_mutex);
  auto found = shared_->counts.find(id);
  return found == shared_->counts.end() ? 0 : found->second;
}

User::User(const User& other) : shared_(other.shared_), id_(other.id_) {
  if (!shared_) return;
  std::lock_guard lock(shared_->counts_mutex);
  ++shared_->counts[id_];
}

User::User(User&& other) noexcept : shared_(std::move(other.shared_)), id_(other.id_) {}

User& User::operator=(const User& other) {
  if (this != &other) *this = User(other);
  return *this;
}

User& User::operator=(User&& other) noexcept {
  if (this != &other) {
    release();
    shared_ = std::move(other.shared_);
    id_ = other.id_;
  }
  return *this;
}

User::~User() { release(); }

void User::release() noexcept {
  if (!shared_) return;
  const std::shared_ptr<CacheUsers::Shared> shared = std::move(shared_);
  std::lock_guard counts(shared->counts_mutex);
  auto found = shared->counts.find(id_);
  if (found != shared->counts.end() && found->second > 1) {
    --found->second;
    return;
  }
  if (found != shared->counts.end()) shared->counts.erase(found);
  {
    std::lock_guard retired(shared->retired_mutex);
    if (auto entry = shared->retired.find(id_); entry != shared->retired.end()) {
      const audio::CacheDir cache = entry->second.cache;
      shared->retired.erase(entry);
      // The last reader of a retired cache: its files go now; a failure only
      // leaves them behind.
      std::error_code ignored;
      std::filesystem::remove(sidecar_path(cache, id_), ignored);
      std::filesystem::remove(cache.processed_path(id_.track, id_.key), ignored);
      std::filesystem::remove(cache.processed_pyramid_path(id_.track, id_.key), ignored);
    }
  }
  shared->changed.notify_all();
}

}  // namespace dravenil::studio
