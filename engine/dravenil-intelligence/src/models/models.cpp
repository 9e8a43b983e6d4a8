#include "dravenil-intelligence/models/models.h"

#include "dravenil-core/path_equality.h"
#include "dravenil-intelligence/engine/speech_model.h"
#include "dravenil-intelligence/slot/slot.h"
#include "dravenil-intelligence/whisper/whisper_cpp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace dravenil::intelligence::models {

using core::EngineError;
using core::ModelId;
using core::ModelInvalidCode;
namespace fs = std::filesystem;

namespace {

// The distributed pack of the production model is not published yet; its
// manifest digest replaces this value when it is.
constexpr ModelId production_pack_id{};

constexpr std::string_view staging_prefix = ".tmp-";
constexpr std::string_view preparing_marker = ".preparing";
constexpr std::string_view prepared_marker = ".prepared";

EngineError io_error(const fs::path& path, const std::error_code& error) {
  return EngineError::IoError{path.string(), error.message()};
}

// The raw name: the checks made on it (a hex id, a ".tmp-" prefix) come out
// the same as on the name with ill-formed bytes replaced.
std::string entry_name(const fs::directory_entry& entry) { return entry.path().filename().string(); }

bool is_regular(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(fs::status(path, ignored));
}

// Created (truncated), written empty and flushed to disk.
bool write_marker(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

// Removes every ".tmp-" entry of the root: staging folders of imports that
// never finished.
core::Result<void> sweep(const fs::path& root) {
  std::error_code error;
  fs::directory_iterator entries(root, error);
  if (error) return std::unexpected(io_error(root, error));
  std::vector<fs::path> stale;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(io_error(root, error));
    const std::string name = entry_name(*it);
    if (name.size() >= 5 && name.starts_with(staging_prefix)) stale.push_back(it->path());
  }
  if (error) return std::unexpected(io_error(root, error));
  for (const fs::path& path : stale) {
    const auto status = fs::symlink_status(path, error);
    if (!error && fs::is_directory(status)) {
      fs::remove_all(path, error);
    } else {
      error.clear();
      fs::remove(path, error);
    }
    if (error) return std::unexpected(io_error(path, error));
  }
  return {};
}

std::mutex open_mutex;
std::shared_ptr<Models> registered;

}  // namespace

// ---- ModelUse ----

ModelUse::ModelUse(std::shared_ptr<Models> store, KnownModel model)
    : store_(std::move(store)), model_(std::move(model)) {}

ModelUse::ModelUse(ModelUse&& other) noexcept : store_(std::move(other.store_)), model_(std::move(other.model_)) {}

ModelUse::~ModelUse() {
  if (store_) store_->release_use(model_.id);
}

// ---- Dependencies ----

Dependencies Dependencies::product() {
  return Dependencies{
      {KnownModel{"Whisper large-v3-turbo", "whisper-large-v3-turbo/1", "ggml-large-v3-turbo.bin", production_pack_id}},
      std::make_shared<whisper::WhisperCpp>(),
      std::make_shared<slot::lease::MonotonicClock>()};
}

// ---- Opening ----

Models::Models(fs::path root, Dependencies deps)
    : root_(std::move(root)),
      known_models_(std::move(deps.known_models)),
      preparer_(std::move(deps.preparer)),
      slot_(slot::Slot::make(std::move(deps.clock))) {}

core::Result<std::shared_ptr<Models>> Models::open(const fs::path& root) {
  std::lock_guard lock(open_mutex);
  if (registered) {
    if (core::same_path(registered->root_, root)) return registered;
    return std::unexpected(EngineError::IoError{root.string(), "the models handle is already open with another root"});
  }
  auto store = open_with(root, Dependencies::product());
  if (store) registered = *store;
  return store;
}

core::Result<std::shared_ptr<Models>> Models::open_with(const fs::path& root, Dependencies deps) {
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return std::unexpected(io_error(root, error));
  if (auto swept = sweep(root); !swept) return std::unexpected(swept.error());
  auto store = std::make_shared<Models>(root, std::move(deps));
  if (auto started = store->recover_and_start_preparations(); !started) return std::unexpected(started.error());
  return store;
}

core::Result<void> Models::recover_and_start_preparations() {
  std::error_code error;
  fs::directory_iterator entries(root_, error);
  if (error) return std::unexpected(io_error(root_, error));
  std::vector<ModelId> interrupted;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(io_error(root_, error));
    const auto id = ModelId::from_hex(entry_name(*it));
    if (!id || !known(*id)) continue;
    if (!is_regular(it->path() / preparing_marker)) continue;
    if (is_regular(it->path() / prepared_marker)) {
      fs::remove(it->path() / preparing_marker, error);
      if (error) return std::unexpected(io_error(it->path() / preparing_marker, error));
    } else {
      // The process ended during the trial load: counts as a failed one.
      interrupted.push_back(*id);
    }
  }
  if (error) return std::unexpected(io_error(root_, error));
  for (const ModelId& id : interrupted) preparation_failed(id);

  auto pending = unprepared();
  if (!pending) return std::unexpected(pending.error());
  for (const ModelId& id : *pending) {
    const KnownModel* model = known(id);
    if (!model) continue;
    try {
      std::thread([use = hold(*model)] {
        pthread_setname_np(pthread_self(), "dravenil-model-");
        (void)use.store()->prepare(use);
      }).detach();
    } catch (const std::system_error& failure) {
      return std::unexpected(io_error(root_, failure.code()));
    }
  }
  return {};
}

// ---- Entries ----

const KnownModel* Models::known(const ModelId& id) const {
  const auto found =
      std::find_if(known_models_.begin(), known_models_.end(), [&](const KnownModel& m) { return m.id == id; });
  return found == known_models_.end() ? nullptr : &*found;
}

fs::path Models::model_dir(const ModelId& id) const { return root_ / id.to_string(); }

ModelEntry Models::entry(const KnownModel& model, std::uint64_t bytes, ModelState state) const {
  return ModelEntry{model.id, model.name, model.version, model_dir(model.id), bytes, state};
}

std::optional<ModelEntry> Models::importing_entry() {
  std::optional<Memory::Importing> importing;
  {
    std::lock_guard lock(memory_mutex_);
    importing = memory_.importing;
  }
  if (!importing) return std::nullopt;
  const KnownModel* model = known(importing->id);
  if (!model) return std::nullopt;
  ModelState state{ModelState::Kind::importing, importing->phase, importing->bytes_done, importing->bytes_total};
  return entry(*model, importing->bytes_total, state);
}

core::Result<ModelEntry> Models::installed_entry(const KnownModel& model) {
  const fs::path dir = model_dir(model.id);
  const bool ready = is_regular(dir / prepared_marker);
  const auto bytes = pack::dir_bytes(dir);
  if (!bytes) return std::unexpected(io_error(dir, bytes.error()));
  return entry(model, *bytes, ModelState{ready ? ModelState::Kind::ready : ModelState::Kind::preparing});
}

core::Result<std::optional<ModelEntry>> Models::entry_of(const ModelId& id) { return entry_of_locked(id); }

core::Result<std::optional<ModelEntry>> Models::entry_of_locked(const ModelId& id) {
  const KnownModel* model = known(id);
  if (!model) return std::nullopt;
  if (auto importing = importing_entry(); importing && importing->id == id) return importing;
  std::error_code error;
  if (fs::is_directory(fs::status(model_dir(id), error))) {
    auto installed = installed_entry(*model);
    if (!installed) return std::unexpected(installed.error());
    return std::optional<ModelEntry>(std::move(*installed));
  }
  std::lock_guard lock(memory_mutex_);
  if (const auto failed = memory_.failures.find(id); failed != memory_.failures.end()) {
    ModelState state{ModelState::Kind::failed};
    state.code = failed->second;
    return std::optional<ModelEntry>(entry(*model, 0, state));
  }
  return std::nullopt;
}

core::Result<ModelEntry> Models::present_entry(const ModelId& id) {
  auto found = entry_of(id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(EngineError::ModelInvalid{ModelInvalidCode::unreadable});
  return std::move(**found);
}

core::Result<std::vector<ModelEntry>> Models::list() {
  std::error_code error;
  fs::directory_iterator entries(root_, error);
  if (error) return std::unexpected(io_error(root_, error));
  std::vector<ModelEntry> out;
  std::set<ModelId> noted;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(io_error(root_, error));
    const auto id = ModelId::from_hex(entry_name(*it));
    const KnownModel* model = id ? known(*id) : nullptr;
    if (!model) continue;
    auto installed = installed_entry(*model);
    if (!installed) return std::unexpected(installed.error());
    noted.insert(*id);
    out.push_back(std::move(*installed));
  }
  if (error) return std::unexpected(io_error(root_, error));
  std::stable_sort(out.begin(), out.end(), [](const ModelEntry& a, const ModelEntry& b) { return a.id < b.id; });
  std::map<ModelId, ModelInvalidCode> failures;
  {
    std::lock_guard lock(memory_mutex_);
    failures = memory_.failures;
  }
  for (const auto& [id, code] : failures) {
    const KnownModel* model = known(id);
    if (!model || !noted.insert(id).second) continue;
    ModelState state{ModelState::Kind::failed};
    state.code = code;
    out.push_back(entry(*model, 0, state));
  }
  if (auto importing = importing_entry()) {
    auto same = std::find_if(out.begin(), out.end(), [&](const ModelEntry& e) { return e.id == importing->id; });
    if (same != out.end()) {
      *same = std::move(*importing);
    } else {
      out.push_back(std::move(*importing));
    }
  }
  return out;
}

core::Result<std::vector<ModelId>> Models::unprepared() {
  auto entries = list();
  if (!entries) return std::unexpected(entries.error());
  std::vector<ModelId> out;
  for (const ModelEntry& e : *entries) {
    std::error_code error;
    if (e.state.kind == ModelState::Kind::preparing &&
        !fs::exists(fs::symlink_status(e.path / preparing_marker, error)))
      out.push_back(e.id);
  }
  return out;
}

Models::Diagnostics Models::diagnostics() const {
  std::lock_guard lock(memory_mutex_);
  return Diagnostics{slot_->queue_waits(), memory_.loads};
}

void Models::count_load() {
  std::lock_guard lock(memory_mutex_);
  ++memory_.loads;
}

// ---- Uses ----

ModelUse Models::hold(const KnownModel& model) {
  std::lock_guard lock(uses_mutex_);
  ++uses_[model.id];
  return ModelUse(shared_from_this(), model);
}

core::Result<ModelUse> Models::use_for_job(const ModelId& id) {
  std::lock_guard lock(uses_mutex_);
  const KnownModel* model = known(id);
  if (!model) return std::unexpected(EngineError::UnknownModel{id});
  auto found = entry_of_locked(id);
  if (!found) return std::unexpected(found.error());
  if (!*found || (*found)->state.kind != ModelState::Kind::ready)
    return std::unexpected(
        EngineError::EngineUnavailable{core::Engine::whisper, core::EngineUnavailableCode::model_not_ready});
  ++uses_[id];
  return ModelUse(shared_from_this(), *model);
}

void Models::release_use(const ModelId& id) {
  std::lock_guard lock(uses_mutex_);
  const auto found = uses_.find(id);
  if (found == uses_.end()) return;
  if (found->second <= 1) {
    uses_.erase(found);
  } else {
    --found->second;
  }
}

// ---- Preparation ----

core::Result<void> Models::prepare(const ModelUse& use) {
  const fs::path dir = model_dir(use.model().id);
  bool prepared = false;
  {
    auto turn = slot_->acquire(slot::Purpose::prepare());
    count_load();
    if (write_marker(dir / preparing_marker)) {
      // The trial model is dropped at once: a preparation never keeps one.
      const bool loaded = preparer_->load(dir / use.model().file) != nullptr;
      if (loaded && write_marker(dir / prepared_marker)) {
        std::error_code ignored;
        fs::remove(dir / preparing_marker, ignored);
        prepared = true;
      }
    }
  }
  if (prepared) return {};
  return std::unexpected(preparation_failed(use.model().id));
}

EngineError Models::preparation_failed(const ModelId& id) {
  std::error_code ignored;
  fs::remove_all(model_dir(id), ignored);
  {
    std::lock_guard lock(memory_mutex_);
    memory_.failures[id] = ModelInvalidCode::compile_failed;
  }
  return EngineError::ModelInvalid{ModelInvalidCode::compile_failed};
}

// ---- Leases ----

slot::lease::LeaseGrant Models::lease(const core::RequestId& request) { return slot_->lease(request); }

std::expected<slot::lease::LeaseState, EngineError> Models::lease_state(const core::LeaseId& lease) {
  return slot_->lease_state(lease);
}

std::expected<void, EngineError> Models::release(const core::LeaseId& lease) { return slot_->release(lease); }

}  // namespace dravenil::intelligence::models
