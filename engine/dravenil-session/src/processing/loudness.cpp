#include "processing/loudness.h"

#include <algorithm>
#include <set>

#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "dravenil-studio/level.h"
#include "dravenil-studio/loudness_sidecar.h"
#include "processing/store.h"

namespace dravenil::session::processing::loudness {

namespace {

constexpr std::uint64_t chunk_frames = 4096;

core::EngineError mapped(const dravenil::studio::StudioError& error) { return store::dsp(StudioError::from(error)); }

}  // namespace

core::Result<std::optional<double>> stored_or_measured(const std::filesystem::path& cache_folder,
                                                       const store::Input& input, const core::ContentHash& key,
                                                       const audio::TrackCache& source,
                                                       const std::filesystem::path& source_path) {
  const audio::Sidecar sidecar = input.sidecar();
  const dravenil::studio::loudness::Audio audio{source_path, key};
  if (auto stored = dravenil::studio::loudness::read(cache_folder, sidecar, audio)) return *stored;

  auto analyser = dravenil::studio::level::Analyser::make(input.session_rate);
  if (!analyser) return std::unexpected(mapped(analyser.error()));
  const std::uint64_t frames = source.frames();
  for (std::uint64_t start = 0; start < frames; start += chunk_frames) {
    const std::uint64_t count = std::min(chunk_frames, frames - start);
    auto samples = DRAVENIL_TRY(source.read(start, count, frames));
    if (auto pushed = analyser->push(samples); !pushed) return std::unexpected(mapped(pushed.error()));
  }
  auto measured = std::move(*analyser).finish();
  if (!measured) return std::unexpected(mapped(measured.error()));
  // A sidecar that cannot be written is measured again next time.
  (void)dravenil::studio::loudness::write(cache_folder, sidecar, audio, measured->integrated_lufs);
  return measured->integrated_lufs;
}

void sweep(const std::filesystem::path& cache_folder, std::span<const store::Input> inputs,
           const core::StudioSettings& switches, const std::string& engine_identity) {
  std::set<std::filesystem::path> kept;
  for (const store::Input& input : inputs) {
    auto key = input.key(switches, core::StudioStage::cleaned, std::nullopt, std::nullopt, engine_identity);
    if (!key) continue;
    kept.insert(dravenil::studio::loudness::path(cache_folder, input.sidecar(), *key));
  }
  (void)dravenil::studio::loudness::sweep(cache_folder, kept);
}

}  // namespace dravenil::session::processing::loudness
