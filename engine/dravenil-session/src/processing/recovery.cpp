#include "processing/recovery.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "db/database.h"
#include "db/errors.h"
#include "db/studio.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "dravenil-core/uuid.h"
#include "dravenil-session/session/session.h"
#include "dravenil-studio/cache_users.h"
#include "dravenil-studio/processed_cache.h"
#include "processing/loudness.h"
#include "session/tracks.h"

namespace dravenil::session::processing {

namespace {

bool validates(const std::filesystem::path& cache_folder, const core::StudioRecord& record, const store::Input& input) {
  return dravenil::studio::cache::validate(cache_folder, record.key, input.sidecar()).has_value();
}

const store::Input* input_of(std::span<const store::Input> inputs, const core::TrackId& track) {
  auto found = std::ranges::find_if(inputs, [&](const store::Input& input) { return input.track == track; });
  return found == inputs.end() ? nullptr : &*found;
}

// A cleaned record of `input`'s track under its current cleaned key, made by
// this engine, whose files validate.
const core::StudioRecord* current_cleaned(const std::filesystem::path& cache_folder,
                                          std::span<const core::StudioRecord> records, const store::Input& input,
                                          const core::ContentHash& key, const std::string& engine_identity) {
  for (const core::StudioRecord& record : records) {
    if (record.track_id == input.track && record.stage == core::StudioStage::cleaned && record.key == key &&
        record.engine_identity == engine_identity && validates(cache_folder, record, input))
      return &record;
  }
  return nullptr;
}

}  // namespace

namespace stale {

std::optional<KeptAtOpen> kept_at_open(const std::filesystem::path& cache_folder,
                                       std::span<const core::StudioRecord> records,
                                       std::span<const store::Input> inputs, const core::StudioSettings& switches,
                                       const std::string& engine_identity, bool lanes_split) {
  std::vector<core::StudioRecord> found;
  for (const store::Input& input : inputs) {
    const auto count = std::ranges::count_if(records, [&](const core::StudioRecord& record) {
      return record.track_id == input.track && record.is_effective_processed();
    });
    if (count != 1) return std::nullopt;
    found.push_back(*std::ranges::find_if(records, [&](const core::StudioRecord& record) {
      return record.track_id == input.track && record.is_effective_processed();
    }));
  }
  for (const core::StudioRecord& record : records)
    if (record.is_effective_processed() && input_of(inputs, record.track_id) == nullptr) return std::nullopt;

  if (found.empty() || !found.front().balance_id) return std::nullopt;
  const core::ContentHash balance = *found.front().balance_id;
  const bool lane_figures =
      std::ranges::any_of(found, [](const core::StudioRecord& record) { return !record.figures.lanes.empty(); });
  if (!lane_figures && !lanes_split) return std::nullopt;

  for (std::size_t i = 0; i < found.size(); ++i) {
    const core::StudioRecord& record = found[i];
    if (record.balance_id != balance || record.engine_identity != engine_identity ||
        !validates(cache_folder, record, inputs[i]))
      return std::nullopt;
  }
  if (switches.cleanup_on) {
    for (const store::Input& input : inputs) {
      auto key = input.key(switches, core::StudioStage::cleaned, std::nullopt, std::nullopt, engine_identity);
      if (!key) return std::nullopt;
      const core::StudioRecord* cleaned = current_cleaned(cache_folder, records, input, *key, engine_identity);
      if (cleaned == nullptr) return std::nullopt;
      found.push_back(*cleaned);
    }
  }
  return KeptAtOpen{std::move(found), balance};
}

}  // namespace stale

namespace recovery {

bool Lanes::splits(const core::TrackId& track) const {
  return std::ranges::any_of(
      tracks, [&](const core::TrackLanes& lanes) { return lanes.track == track && lanes.lanes.size() >= 2; });
}

bool Lanes::splits_any() const {
  return std::ranges::any_of(tracks, [](const core::TrackLanes& lanes) { return lanes.lanes.size() >= 2; });
}

namespace {

// "<uuid>.<64 hex digits>" before the last extension: the shape of a processed
// cache file's name.
bool processed_stem(const std::string& stem) {
  const auto dot = stem.find('.');
  if (dot == std::string::npos) return false;
  const std::string_view after = std::string_view(stem).substr(dot + 1);
  return core::Uuid::parse(std::string_view(stem).substr(0, dot)).has_value() && after.size() == 64 &&
         core::ContentHash::from_hex(after).has_value();
}

// Deletes the processed-cache files of the folder that no path of `named` (a
// samples path) names. Files of another shape are never touched.
core::Result<void> sweep_orphans(const std::filesystem::path& folder, const std::set<std::filesystem::path>& named) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::unexpected(audio::dir::io_failure(folder, error));
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::unexpected(audio::dir::io_failure(folder, error));
    const std::filesystem::path& path = entries->path();
    const auto extension = path.extension();
    if (extension != ".json" && extension != ".f32" && extension != ".pyr") continue;
    if (!processed_stem(path.stem().string())) continue;
    auto samples = path;
    samples.replace_extension("f32");
    if (named.contains(samples)) continue;
    // A folder of that shape is none of ours to delete.
    if (entries->symlink_status(error).type() == std::filesystem::file_type::directory) continue;
    DRAVENIL_TRY(audio::dir::remove_if_present(path));
  }
  if (error) return std::unexpected(audio::dir::io_failure(folder, error));
  return {};
}

struct Balance {
  std::vector<dravenil::studio::BalanceInput> inputs;
  std::optional<core::ContentHash> id;
};

// The balance between the voices, from each voice's loudness measured on its
// cleaned audio (with clean-up) or its own audio. No id when a voice's cleaned
// result is missing or a track is split into lanes whose measurements are not
// stored.
core::Result<Balance> compute_balance(const audio::CacheDir& cache, std::span<const core::StudioRecord> records,
                                      std::span<const store::Input> inputs, const core::StudioSettings& switches,
                                      const std::string& engine_identity, const Lanes& lanes) {
  Balance balance;
  for (const store::Input& input : inputs) {
    auto key =
        DRAVENIL_TRY(input.key(switches, core::StudioStage::cleaned, std::nullopt, std::nullopt, engine_identity));

    std::optional<audio::TrackCache> cleaned;
    const audio::TrackCache* source = input.cache.get();
    std::filesystem::path source_path = cache.path(input.track, audio::CacheFile::SampleFile);
    if (switches.cleanup_on) {
      if (current_cleaned(cache.folder(), records, input, key, engine_identity) == nullptr) return Balance{};
      auto opened = DRAVENIL_TRY(audio::TrackCache::open_processed(cache, input.track, key, input.frames));
      cleaned.emplace(std::move(opened));
      source = &*cleaned;
      source_path = cache.processed_path(input.track, key);
    }
    // Lane measurements are only ever read from their store at open, never
    // measured here; without them the balance waits for the next studio run.
    if (lanes.splits(input.track)) return Balance{};

    auto loudness = DRAVENIL_TRY(loudness::stored_or_measured(cache.folder(), input, key, *source, source_path));
    balance.inputs.push_back(dravenil::studio::BalanceInput{input.track, key, loudness, std::nullopt});
  }
  auto id = dravenil::studio::BalanceId::of(balance.inputs);
  if (!id) return std::unexpected(core::EngineError::RenderFailed{id.error()});
  balance.id = *id;
  return balance;
}

}  // namespace

core::Result<void> clear_temporary(const std::filesystem::path& package) {
  const audio::CacheDir cache = audio::CacheDir::in_bundle(package);
  if (auto cleared = dravenil::studio::cache::clear_temporary(cache.folder()); !cleared)
    return std::unexpected(core::EngineError::IoError{cache.folder().string(), cleared.error().display()});
  return {};
}

core::Result<StoredRows> read_rows(db::Connection& conn) {
  auto switches = DRAVENIL_TRY(db::studio::settings(conn));
  auto records = DRAVENIL_TRY(db::studio::records(conn));
  return StoredRows{switches, std::move(records)};
}

core::Result<store::Store> load(const std::filesystem::path& package, db::Database& db, StoredRows rows,
                                const Tracks& tracks, std::optional<core::SampleRate> rate, const OpenFacts& facts,
                                const Lanes& lanes) {
  const audio::CacheDir cache = audio::CacheDir::in_bundle(package);
  const dravenil::studio::CacheUsers users = dravenil::studio::CacheUsers::for_cache(cache.folder());
  std::vector<core::StudioRecord> retired = users.retired_records();

  const core::StudioSettings& switches = rows.switches;
  std::vector<core::StudioRecord>& stored = rows.records;
  // Records whose samples are not on this machine cannot be played.
  std::erase_if(stored, [&](const core::StudioRecord& record) {
    const auto samples =
        std::filesystem::path("cache.nosync") / cache.processed_path(record.track_id, record.key).filename();
    return facts.dataless.contains(samples);
  });

  if (!facts.studio_engine_identity)
    return std::unexpected(core::EngineError::EngineUnavailable{core::Engine::apple,
                                                                core::EngineUnavailableCode::unsupported_on_this_mac});
  const std::string& identity = *facts.studio_engine_identity;

  std::vector<store::Input> inputs;
  if (rate) {
    for (const Track& track : tracks) {
      if (!track.cache) continue;
      auto input = DRAVENIL_TRY(store::Input::of(track, *rate));
      inputs.push_back(std::move(input));
    }
  }

  Balance balance;
  if (switches.levels_on && !inputs.empty()) {
    balance = DRAVENIL_TRY(compute_balance(cache, stored, inputs, switches, identity, lanes));
  }
  // Live (lane-split) levels keys are planned by the live studio job; until a
  // plan exists here, a processed record of a split project is never current.
  const bool split = lanes.splits_any();
  const std::optional<core::ContentHash> partition = split ? lanes.id : std::nullopt;

  const auto current = [&](const core::StudioRecord& record) {
    const store::Input* input = input_of(inputs, record.track_id);
    if (input == nullptr) return false;
    if (record.stage == core::StudioStage::cleaned && !switches.levels_on) return false;
    if (record.stage == core::StudioStage::processed && split) return false;
    const std::optional<core::ContentHash> record_balance =
        record.stage == core::StudioStage::processed ? balance.id : std::nullopt;
    auto key = input->key(switches, record.stage, record_balance, partition, identity);
    return key && *key == record.key && record.engine_identity == identity && validates(cache.folder(), record, *input);
  };

  bool all_current = inputs.size() == tracks.size();
  for (const Track& track : tracks) {
    if (!all_current) break;
    const core::StudioRecord* effective = store::effective_record(stored, track.id());
    all_current = effective != nullptr && current(*effective);
  }

  std::optional<stale::KeptAtOpen> kept_stale;
  if (switches.levels_on && !all_current)
    kept_stale = stale::kept_at_open(cache.folder(), stored, inputs, switches, identity, split);

  std::vector<core::StudioRecord> kept;
  for (const core::StudioRecord& record : stored) {
    const bool stale_result = kept_stale && std::ranges::find(kept_stale->records, record) != kept_stale->records.end();
    const bool in_force = switches.any_on() && current(record) &&
                          !(record.is_effective_processed() && switches.levels_on && !all_current);
    if (in_force || stale_result) kept.push_back(record);
  }

  {
    auto tx = DRAVENIL_TRY(db.transaction());
    if (auto written = db::studio::write_records(tx.conn(), kept); !written)
      return std::unexpected(db::failure(db.path(), written.error()));
    if (auto done = tx.commit(); !done) return std::unexpected(db::failure(db.path(), done.error()));
  }

  std::set<std::filesystem::path> named;
  for (const auto* list : {&retired, &kept})
    for (const core::StudioRecord& record : *list) named.insert(cache.processed_path(record.track_id, record.key));
  DRAVENIL_TRY(sweep_orphans(cache.folder(), named));
  loudness::sweep(cache.folder(), inputs, switches, identity);

  store::Store out;
  out.records = std::move(kept);
  out.retired = std::move(retired);
  if (all_current) out.balance_inputs = std::move(balance.inputs);
  out.engine_identity = identity;
  out.available_capacity = facts.available_capacity.value_or(0);
  out.switches = switches;
  out.balance_id = kept_stale ? std::optional(kept_stale->balance) : balance.id;
  if (switches.levels_on && all_current) out.lanes_identity = lanes.id;
  return out;
}

}  // namespace recovery

}  // namespace dravenil::session::processing
