#pragma once

// The identity of a processed studio cache. A key is a digest of everything that
// shapes the cache's audio (source, rate, switches, stage, method versions,
// balance, lane partition, platform engine), so a changed input always gives a
// new key and a stale cache is never taken for a current one. A balance id ties
// a processed cache to the loudness of every voice it was balanced against.
//
// Each digest is the BLAKE3 digest of a compact JSON text built here element by
// element; the texts are never stored, so their exact bytes are the contract.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-core/studio_settings.h"
#include "dravenil-core/units.h"

namespace dravenil::studio {

// What identifies a track's source audio.
struct SourceIdentity {
  core::ContentHash content_hash;
  std::uint64_t frames = 0;
  // 0 while the session has no rate.
  std::uint32_t session_rate = 0;

  friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

// One lane of a live levels key.
struct LaneKey {
  std::optional<core::ParticipantId> participant;
  std::optional<core::ContentHash> spans;
  // The ride gate threshold in dB.
  std::optional<double> threshold;

  friend bool operator==(const LaneKey&, const LaneKey&) = default;
};

struct KeyInputs {
  SourceIdentity source;
  // The platform unit's version and the system build, joined by one slash.
  std::string engine_identity;
  // The balance plan of a processed stage with levels on.
  std::optional<core::ContentHash> balance;
  // The lane partition, when levels are made per lane.
  std::optional<core::ContentHash> partition;
  core::StudioSettings settings;
  core::StudioStage stage = core::StudioStage::cleaned;

  // The cache key. Errors: "missing rate or engine identity", "levels requires
  // its BalanceId".
  std::expected<core::ContentHash, std::string> key() const;

  // The key of a live (lane-split) levels cache over `lanes`, taken in the
  // order given. Errors: "the live form is a levels key", "missing rate or
  // engine identity".
  std::expected<core::ContentHash, std::string> live_key(std::span<const LaneKey> lanes) const;
};

// A lane of a track taking part in a balance.
struct BalanceLane {
  std::optional<core::ParticipantId> participant;
  // Digest of the lane's spans.
  core::ContentHash spans;

  friend bool operator==(const BalanceLane&, const BalanceLane&) = default;
};

// One voice of a balance plan.
struct BalanceInput {
  core::TrackId track;
  // The key of the cache the loudness was measured on.
  core::ContentHash source;
  std::optional<double> integrated_lufs;
  std::optional<BalanceLane> lane;

  // Loudness compares by value, so a NaN never equals itself.
  friend bool operator==(const BalanceInput&, const BalanceInput&) = default;
};

struct BalanceId {
  // The digest naming the balance between `inputs`, whatever their order.
  // Error: "invalid balance inputs" (the same track and lane twice, or a loudness
  // that is not finite).
  static std::expected<core::ContentHash, std::string> of(std::span<const BalanceInput> inputs);
};

// True when the text holds a slash with non-blank text on both sides of the first one.
bool valid_engine_identity(std::string_view identity);

}  // namespace dravenil::studio
