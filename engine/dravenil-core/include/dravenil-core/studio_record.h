#pragma once

// One processed-cache record: which processed version of a track's audio
// exists (its key names the cache files together with the track id), the
// stage that made it, whether it is in force, and what was found and measured
// while making it. The project keeps one row of `processed_caches` per record.

#include "dravenil-core/content_hash.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_findings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravenil::core {

enum class StudioStage : std::uint8_t { cleaned, processed };
template <>
struct EnumNames<StudioStage> {
  static constexpr std::array<std::string_view, 2> names{"cleaned", "processed"};
};

// A pending cache was written by a studio job and waits to be published; the
// effective one is the version in use.
enum class StudioCacheState : std::uint8_t { pending, effective };
template <>
struct EnumNames<StudioCacheState> {
  static constexpr std::array<std::string_view, 2> names{"pending", "effective"};
};

struct StudioRecord {
  ContentHash key;
  TrackId track_id;
  StudioStage stage = StudioStage::cleaned;
  StudioCacheState state = StudioCacheState::pending;
  StudioFindings findings;
  StudioFigures figures;
  // Identity of the processing engine that made the cache.
  std::string engine_identity;
  // The studio job that made it.
  std::uint64_t job_generation = 0;
  // The balance between voices the record was made under.
  std::optional<ContentHash> balance_id;

  bool is_effective_processed() const {
    return stage == StudioStage::processed && state == StudioCacheState::effective;
  }

  friend bool operator==(const StudioRecord&, const StudioRecord&) = default;
};

}  // namespace dravenil::core
