#pragma once

// The studio block of the session snapshot: the studio settings, the running
// studio job, each track's studio state with its measured figures, the
// loudness badge and the loudness preview. Its enumerations are written with
// capitalised names, unlike the rest of the snapshot.
//
// Default values make the block the studio store shows before any job has
// run: generation 0, no job, nothing running, the new badge, render revision
// 0 and the preview off with an empty destination; the caller fills in the
// stored settings and one track record per session track.

#include "dravenil-core/content_hash.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/studio_level_figures.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dravenil::core {

enum class StudioFailure : std::uint8_t {
  CacheUnreadable,
  NotEnoughSpace,
  CalibrationFailed,
  EngineUnavailable,
};

template <>
struct EnumNames<StudioFailure> {
  static constexpr std::array<std::string_view, 4> names{"CacheUnreadable", "NotEnoughSpace", "CalibrationFailed",
                                                         "EngineUnavailable"};
};

struct StudioTrackState {
  struct Waiting {
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct Cleaning {
    float fraction = 0.0F;
    friend bool operator==(const Cleaning&, const Cleaning&) = default;
  };
  struct Published {
    friend bool operator==(const Published&, const Published&) = default;
  };
  struct Stopped {
    friend bool operator==(const Stopped&, const Stopped&) = default;
  };
  struct Failed {
    StudioFailure code = StudioFailure::CacheUnreadable;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Waiting, Cleaning, Published, Stopped, Failed> value;

  friend bool operator==(const StudioTrackState&, const StudioTrackState&) = default;
};

// The figures of one speech lane of a processed track.
struct StudioLaneFigures : StudioLaneLevels {
  // The lane was not processed.
  bool left_as_recorded = false;

  friend bool operator==(const StudioLaneFigures&, const StudioLaneFigures&) = default;
};

// What processing measured and did to a track.
struct StudioResultFigures : StudioLevelFigures {
  bool room_noise_reduced = false;
  // The hum fundamental found.
  std::optional<double> hum_hz;
  // Room noise found; absent when not assessed.
  std::optional<bool> room_noise;
  std::vector<StudioLaneFigures> lanes;

  friend bool operator==(const StudioResultFigures&, const StudioResultFigures&) = default;
};

struct StudioTrackSnapshot {
  TrackId track;
  // The processed-cache key in force for the track.
  std::optional<ContentHash> key;
  // Identity of the balance between voices the processing used.
  std::optional<ContentHash> balance;
  std::optional<StudioResultFigures> figures;
  StudioTrackState state;
  bool updating = false;

  friend bool operator==(const StudioTrackSnapshot&, const StudioTrackSnapshot&) = default;
};

enum class StudioBadgeState : std::uint8_t { Measuring, OnTarget, WillBeAdjusted, Silent, Failed };

template <>
struct EnumNames<StudioBadgeState> {
  static constexpr std::array<std::string_view, 5> names{"Measuring", "OnTarget", "WillBeAdjusted", "Silent", "Failed"};
};

enum class StudioMeasureFailure : std::uint8_t {
  CacheUnreadable,
  SourceUnavailable,
  AudioUnreadable,
  RenderFailed,
};

template <>
struct EnumNames<StudioMeasureFailure> {
  static constexpr std::array<std::string_view, 4> names{"CacheUnreadable", "SourceUnavailable", "AudioUnreadable",
                                                         "RenderFailed"};
};

// Loudness of the processed programme against the export destination. The
// default value is the badge before any measurement.
struct StudioBadge {
  StudioBadgeState state = StudioBadgeState::Measuring;
  // The revision of the measurement.
  std::uint64_t revision = 0;
  std::optional<float> integrated_lufs;
  // The export destination's name.
  std::string destination = "apple_podcasts";
  float target_lufs = -16.0F;
  std::optional<StudioMeasureFailure> failure;

  friend bool operator==(const StudioBadge&, const StudioBadge&) = default;
};

enum class StudioPreviewState : std::uint8_t {
  Off,
  Preparing,
  Ready,
  BelowTarget,
  AboveTarget,
  Silent,
  Held,
  UnsupportedRate,
  Unavailable,
};

template <>
struct EnumNames<StudioPreviewState> {
  static constexpr std::array<std::string_view, 9> names{
      "Off", "Preparing", "Ready", "BelowTarget", "AboveTarget", "Silent", "Held", "UnsupportedRate", "Unavailable"};
};

// The loudness preview. The default value is the preview switched off.
struct StudioPreview {
  StudioPreviewState state = StudioPreviewState::Off;
  bool monitor_original = false;
  bool monitor_adjusted = false;
  // The export destination's name, as in the badge.
  std::string destination;
  std::optional<float> target_lufs;
  std::optional<float> prepared_lufs;
  std::optional<float> prepared_peak_dbtp;
  std::uint8_t passes = 0;
  // The render revision the preview was prepared from.
  std::optional<std::uint64_t> prepared_revision;
  // The gain of the loudness plan.
  std::optional<float> plan_gain_db;
  std::uint32_t corrections = 0;

  friend bool operator==(const StudioPreview&, const StudioPreview&) = default;
};

// Why the platform's studio worker failed.
enum class StudioNativeFailure : std::uint8_t { EngineUnavailable, FormatRefused, RenderFailed };

template <>
struct EnumNames<StudioNativeFailure> {
  static constexpr std::array<std::string_view, 3> names{"EngineUnavailable", "FormatRefused", "RenderFailed"};
};

struct StudioSnapshot {
  bool cleanup_on = false;
  // "light" or "medium".
  std::string cleanup_amount;
  bool levels_on = false;
  std::uint64_t generation = 0;
  // The running studio job.
  std::optional<JobId> job;
  bool running = false;
  // Progress of the running job, 0 to 1.
  float fraction = 0.0F;
  // The track the platform's studio worker is processing.
  std::optional<TrackId> worker_track;
  bool waiting_for_export = false;
  std::optional<StudioNativeFailure> native_failure;
  std::vector<StudioTrackSnapshot> tracks;
  StudioBadge badge;
  std::uint64_t render_revision = 0;
  StudioPreview preview;
  // Lane levels are being brought up to date.
  bool levels_updating = false;

  friend bool operator==(const StudioSnapshot&, const StudioSnapshot&) = default;
};

template <>
struct json::VariantNames<StudioTrackState> {
  static constexpr std::array<std::string_view, 5> names{"Waiting", "Cleaning", "Published", "Stopped", "Failed"};
};
// The payloads are objects: {"Cleaning":{"fraction":0.25}}.
void to_json(json::Value& out, const StudioTrackState::Cleaning& payload);
void to_json(json::Value& out, const StudioTrackState::Failed& payload);
void to_json(json::Value& out, const StudioLaneFigures& figures);
void to_json(json::Value& out, const StudioResultFigures& figures);
void to_json(json::Value& out, const StudioTrackSnapshot& track);
void to_json(json::Value& out, const StudioBadge& badge);
void to_json(json::Value& out, const StudioPreview& preview);
void to_json(json::Value& out, const StudioSnapshot& studio);

}  // namespace dravenil::core
