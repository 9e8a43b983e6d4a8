#pragma once

// The store of installed speech models: one folder per model pack directly
// under a root, named by the model's id (64 lower-case hex digits), holding
// the pack's listed files and the markers ".preparing" (a trial load under
// way) and ".prepared" (the trial load succeeded: the model is ready).
// Staging folders ".tmp-<request>" are removed at open; "delete-<uuid>"
// folders are left alone; everything else under the root is ignored.
//
// Only models of the known-model table count. A newly placed model is
// prepared once: a trial load on its turn of the model slot; a failure removes
// its folder and is remembered (in memory) as compile_failed. Uses of a model
// by jobs, preparations and imports are counted so a model in use cannot be
// deleted.
//
// Locks: the process-wide open lock; the uses lock, which may be held while
// the memory lock is taken, never the other way round; the memory lock, held
// only for short copies; the slot's own lock, never taken under the others.

#include "dravenil-core/engine_error.h"
#include "dravenil-intelligence/models/pack.h"
#include "dravenil-intelligence/slot/lease.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dravenil::intelligence::engine {
class Preparer;
}
namespace dravenil::intelligence::slot {
class Slot;
}

namespace dravenil::intelligence::models {

struct KnownModel {
  std::string name;
  std::string version;  // recorded as the transcript's model
  std::string file;     // the whisper.cpp model file inside the model folder
  core::ModelId id;     // the manifest digest of the one accepted pack
  friend bool operator==(const KnownModel&, const KnownModel&) = default;
};

struct ModelState {
  enum class Kind : std::uint8_t { importing, preparing, ready, failed };
  Kind kind = Kind::preparing;
  ImportPhase phase = ImportPhase::copy;                             // importing
  std::uint64_t bytes_done = 0;                                      // importing
  std::uint64_t bytes_total = 0;                                     // importing
  core::ModelInvalidCode code = core::ModelInvalidCode::unreadable;  // failed
  friend bool operator==(const ModelState&, const ModelState&) = default;
};

struct ModelEntry {
  core::ModelId id;
  std::string name;
  std::string version;
  std::filesystem::path path;
  std::uint64_t bytes = 0;
  ModelState state;
  friend bool operator==(const ModelEntry&, const ModelEntry&) = default;
};

struct Dependencies {
  std::vector<KnownModel> known_models;
  std::shared_ptr<engine::Preparer> preparer;
  std::shared_ptr<const slot::lease::LeaseClock> clock;

  // The production table, the whisper.cpp preparer and a monotonic clock.
  static Dependencies product();
};

class Models;

// Proof that a job, a preparation or an import uses a model; releasing it
// (dropping it) gives the use back.
class ModelUse {
 public:
  ModelUse(ModelUse&& other) noexcept;
  ModelUse& operator=(ModelUse&&) = delete;
  ~ModelUse();

  const KnownModel& model() const { return model_; }
  const std::shared_ptr<Models>& store() const { return store_; }

 private:
  friend class Models;
  ModelUse(std::shared_ptr<Models> store, KnownModel model);

  std::shared_ptr<Models> store_;
  KnownModel model_;
};

class Models : public std::enable_shared_from_this<Models> {
 public:
  // The process's one store; a second open with the same root (as paths,
  // component by component) returns it, another root is refused.
  static core::Result<std::shared_ptr<Models>> open(const std::filesystem::path& root);
  // A store of its own, not registered for the process.
  static core::Result<std::shared_ptr<Models>> open_with(const std::filesystem::path& root, Dependencies deps);

  core::Result<std::vector<ModelEntry>> list();
  core::Result<std::optional<ModelEntry>> entry_of(const core::ModelId& id);
  core::Result<ModelEntry> present_entry(const core::ModelId& id);
  std::filesystem::path model_dir(const core::ModelId& id) const;

  struct Diagnostics {
    std::uint64_t queue_waits = 0;
    std::uint64_t loads = 0;
  };
  Diagnostics diagnostics() const;

  ModelUse hold(const KnownModel& model);
  // A use of a ready model: UnknownModel outside the table, EngineUnavailable
  // (whisper, model_not_ready) for any other state.
  core::Result<ModelUse> use_for_job(const core::ModelId& id);
  // The trial load on a turn of the slot; a failure removes the folder and
  // gives ModelInvalid compile_failed.
  core::Result<void> prepare(const ModelUse& use);
  core::EngineError preparation_failed(const core::ModelId& id);
  // Models listed as preparing whose folder holds no ".preparing".
  core::Result<std::vector<core::ModelId>> unprepared();

  slot::lease::LeaseGrant lease(const core::RequestId& request);
  std::expected<slot::lease::LeaseState, core::EngineError> lease_state(const core::LeaseId& lease);
  std::expected<void, core::EngineError> release(const core::LeaseId& lease);

  // For whisper jobs: the slot they queue on, the preparer that loads, and
  // the loads counter they add to.
  const std::shared_ptr<slot::Slot>& slot() const { return slot_; }
  engine::Preparer& preparer() const { return *preparer_; }
  void count_load();
  const KnownModel* known(const core::ModelId& id) const;

  Models(std::filesystem::path root, Dependencies deps);

 private:
  friend class ModelUse;

  struct Memory {
    std::map<core::ModelId, core::ModelInvalidCode> failures;
    std::map<core::Uuid, core::ModelId> imports;
    std::uint64_t loads = 0;
    struct Importing {
      core::ModelId id;
      ImportPhase phase = ImportPhase::copy;
      std::uint64_t bytes_done = 0;
      std::uint64_t bytes_total = 0;
    };
    std::optional<Importing> importing;
  };

  core::Result<ModelEntry> installed_entry(const KnownModel& model);
  std::optional<ModelEntry> importing_entry();
  ModelEntry entry(const KnownModel& model, std::uint64_t bytes, ModelState state) const;
  core::Result<std::optional<ModelEntry>> entry_of_locked(const core::ModelId& id);
  void release_use(const core::ModelId& id);
  core::Result<void> recover_and_start_preparations();

  std::filesystem::path root_;
  std::vector<KnownModel> known_models_;
  std::shared_ptr<engine::Preparer> preparer_;
  std::shared_ptr<slot::Slot> slot_;
  mutable std::mutex memory_mutex_;
  Memory memory_;
  std::mutex uses_mutex_;
  std::map<core::ModelId, std::uint64_t> uses_;
};

}  // namespace dravenil::intelligence::models
