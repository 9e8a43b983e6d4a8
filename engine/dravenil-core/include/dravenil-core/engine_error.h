#pragma once

// EngineError: the single error of the engine. One value of 64 kinds, some
// with fields; each kind has a stable snake_case code and a display text,
// the message the user sees. Kinds are declared in their wire order (the
// interface's tag is the index plus one), so the order below is fixed.
//
// A kind converts implicitly into an EngineError, so a failing function
// writes
//     return std::unexpected(EngineError::SessionCorrupt{"…"});
// and the error travels up unchanged. The error holds copies of everything it
// names and stays valid after the session that raised it is gone.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/speech_ids.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/unit_variant.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dravenil-core/plain_formatter.h"

#include <fmt/core.h>

namespace dravenil::core {

// Why a speech engine cannot run.
enum class EngineUnavailableCode : std::uint8_t {
  model_not_ready,
  unsupported_on_this_mac,
  missing_engine_identity,
};
template <>
struct EnumNames<EngineUnavailableCode> {
  static constexpr std::array<std::string_view, 3> names{"model_not_ready", "unsupported_on_this_mac",
                                                         "missing_engine_identity"};
};

// Why a speech engine's word list was refused.
enum class WordListCode : std::uint8_t {
  count_mismatch,
  invalid_index,
  non_finite_time,
  negative_time,
  inverted_time,
  past_track_end,
  empty_text,
  control_character,
};
template <>
struct EnumNames<WordListCode> {
  static constexpr std::array<std::string_view, 8> names{"count_mismatch", "invalid_index",    "non_finite_time",
                                                         "negative_time",  "inverted_time",    "past_track_end",
                                                         "empty_text",     "control_character"};
};

// Why a speech-model pack is invalid.
enum class ModelInvalidCode : std::uint8_t {
  unreadable,
  manifest_missing,
  manifest_malformed,
  invalid_path,
  not_regular_file,
  file_digest_mismatch,
  unknown_pack,
  compile_failed,
};
template <>
struct EnumNames<ModelInvalidCode> {
  static constexpr std::array<std::string_view, 8> names{"unreadable",   "manifest_missing", "manifest_malformed",
                                                         "invalid_path", "not_regular_file", "file_digest_mismatch",
                                                         "unknown_pack", "compile_failed"};
};

// The setting that was out of range.
enum class SettingName : std::uint8_t {
  natural_gap,
  long_pause,
  custom_target,
  quality,
  ceiling,
  gain,
  output_rate,
  channels,
  mp3_config,
  tag,
  chapter_title,
  project_title,
};
template <>
struct EnumNames<SettingName> {
  static constexpr std::array<std::string_view, 12> names{
      "natural_gap", "long_pause", "custom_target", "quality", "ceiling",       "gain",
      "output_rate", "channels",   "mp3_config",    "tag",     "chapter_title", "project_title"};
};

// Why the MP3 encoder failed.
enum class EncodeFailedCode : std::uint8_t {
  channel_mismatch,
  length_overflow,
  allocation_failed,
  invalid_state,
  codec_invariant,
};
template <>
struct EnumNames<EncodeFailedCode> {
  static constexpr std::array<std::string_view, 5> names{"channel_mismatch", "length_overflow", "allocation_failed",
                                                         "invalid_state", "codec_invariant"};
};

// Why alignment does not apply. Its code is "no_transcript"; inside the
// error's display text it shows as "NoTranscript".
enum class NotApplicable : std::uint8_t { no_transcript };
template <>
struct EnumNames<NotApplicable> {
  static constexpr std::array<std::string_view, 1> names{"no_transcript"};
};

struct EngineError {
  struct UnknownSession : UnitVariant<UnknownSession> {};
  struct UnknownTrack : UnitVariant<UnknownTrack> {};
  struct UnknownLane : UnitVariant<UnknownLane> {};
  struct UnknownCut : UnitVariant<UnknownCut> {};
  struct ListingStopped : UnitVariant<ListingStopped> {};
  struct CutNotActive {
    CutId cut_id;
    friend bool operator==(const CutNotActive&, const CutNotActive&) = default;
  };
  // `path` holds a file-system path's bytes as given.
  struct IoError {
    std::string path;
    std::string reason;
    friend bool operator==(const IoError&, const IoError&) = default;
  };
  struct MediaUnreadable {
    std::string path;
    std::string reason;
    friend bool operator==(const MediaUnreadable&, const MediaUnreadable&) = default;
  };
  struct MediaMissing {
    TrackId track_id;
    friend bool operator==(const MediaMissing&, const MediaMissing&) = default;
  };
  struct CacheUnreadable {
    TrackId track_id;
    friend bool operator==(const CacheUnreadable&, const CacheUnreadable&) = default;
  };
  struct TrackNotReady {
    TrackId track_id;
    friend bool operator==(const TrackNotReady&, const TrackNotReady&) = default;
  };
  // Bytes.
  struct InsufficientDiskSpace {
    std::uint64_t needed = 0;
    std::uint64_t available = 0;
    friend bool operator==(const InsufficientDiskSpace&, const InsufficientDiskSpace&) = default;
  };
  struct RateMismatch {
    SampleRate expected;
    SampleRate found;
    friend bool operator==(const RateMismatch&, const RateMismatch&) = default;
  };
  struct SessionLocked : UnitVariant<SessionLocked> {};
  struct SessionCorrupt {
    std::string detail;
    friend bool operator==(const SessionCorrupt&, const SessionCorrupt&) = default;
  };
  // `path` is the project package.
  struct SessionOnNetworkVolume {
    std::string path;
    friend bool operator==(const SessionOnNetworkVolume&, const SessionOnNetworkVolume&) = default;
  };
  // Schema versions.
  struct MigrationFailed {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::string reason;
    friend bool operator==(const MigrationFailed&, const MigrationFailed&) = default;
  };
  struct ProjectTooOld {
    std::uint32_t found = 0;
    std::uint32_t minimum = 0;
    friend bool operator==(const ProjectTooOld&, const ProjectTooOld&) = default;
  };
  struct AlignmentInProgress {
    TrackId track_id;
    friend bool operator==(const AlignmentInProgress&, const AlignmentInProgress&) = default;
  };
  struct AlignmentNotApplicable {
    NotApplicable reason = NotApplicable::no_transcript;
    friend bool operator==(const AlignmentNotApplicable&, const AlignmentNotApplicable&) = default;
  };
  struct InvalidRange : UnitVariant<InvalidRange> {};
  struct PlacementInvariant {
    CutId cut_id;
    friend bool operator==(const PlacementInvariant&, const PlacementInvariant&) = default;
  };
  struct UnknownProfile : UnitVariant<UnknownProfile> {};
  struct CutOutOfRange : UnitVariant<CutOutOfRange> {};
  struct InvalidFade : UnitVariant<InvalidFade> {};
  struct Cancelled : UnitVariant<Cancelled> {};
  struct RenderFailed {
    std::string reason;
    friend bool operator==(const RenderFailed&, const RenderFailed&) = default;
  };
  struct NothingToUndo : UnitVariant<NothingToUndo> {};
  struct NothingToRedo : UnitVariant<NothingToRedo> {};
  struct RequestIdReused {
    RequestId request_id;
    friend bool operator==(const RequestIdReused&, const RequestIdReused&) = default;
  };
  struct UnknownModel {
    ModelId model_id;
    friend bool operator==(const UnknownModel&, const UnknownModel&) = default;
  };
  struct UnknownEdit : UnitVariant<UnknownEdit> {};
  struct TranscriptionInProgress {
    TrackId track_id;
    friend bool operator==(const TranscriptionInProgress&, const TranscriptionInProgress&) = default;
  };
  struct UnknownJob : UnitVariant<UnknownJob> {};
  struct JobEnded {
    JobId job;
    friend bool operator==(const JobEnded&, const JobEnded&) = default;
  };
  struct EngineUnavailable {
    core::Engine engine = core::Engine::apple;
    EngineUnavailableCode code = EngineUnavailableCode::model_not_ready;
    friend bool operator==(const EngineUnavailable&, const EngineUnavailable&) = default;
  };
  struct SpeechAssetsUnavailable {
    Locale locale;
    friend bool operator==(const SpeechAssetsUnavailable&, const SpeechAssetsUnavailable&) = default;
  };
  struct UnsupportedLocale {
    core::Engine engine = core::Engine::apple;
    Locale locale;
    friend bool operator==(const UnsupportedLocale&, const UnsupportedLocale&) = default;
  };
  // `index` is the position of the refused word.
  struct InvalidWordList {
    std::uint32_t index = 0;
    WordListCode code = WordListCode::count_mismatch;
    friend bool operator==(const InvalidWordList&, const InvalidWordList&) = default;
  };
  struct ModelInvalid {
    ModelInvalidCode code = ModelInvalidCode::unreadable;
    friend bool operator==(const ModelInvalid&, const ModelInvalid&) = default;
  };
  struct ModelInUse {
    ModelId model_id;
    friend bool operator==(const ModelInUse&, const ModelInUse&) = default;
  };
  struct UnknownToken : UnitVariant<UnknownToken> {};
  struct StaleToken : UnitVariant<StaleToken> {};
  // `cut_id` is the cut that already holds the token.
  struct TokenAlreadyCut {
    CutId cut_id;
    friend bool operator==(const TokenAlreadyCut&, const TokenAlreadyCut&) = default;
  };
  struct InvalidCorrection : UnitVariant<InvalidCorrection> {};
  struct UnknownParticipant : UnitVariant<UnknownParticipant> {};
  struct ParticipantRetired : UnitVariant<ParticipantRetired> {};
  struct ParticipantInUse : UnitVariant<ParticipantInUse> {};
  struct InvalidSetting {
    SettingName name = SettingName::natural_gap;
    friend bool operator==(const InvalidSetting&, const InvalidSetting&) = default;
  };
  struct SessionBusy : UnitVariant<SessionBusy> {};
  // `current` is the current clean-up epoch.
  struct StaleEpoch {
    std::uint64_t current = 0;
    friend bool operator==(const StaleEpoch&, const StaleEpoch&) = default;
  };
  // The review-marked rows that were not listed as reviewed.
  struct ReviewRequired {
    std::vector<ViewRef> refs;
    friend bool operator==(const ReviewRequired&, const ReviewRequired&) = default;
  };
  struct SpeakerDetectionInProgress {
    TrackId track_id;
    friend bool operator==(const SpeakerDetectionInProgress&, const SpeakerDetectionInProgress&) = default;
  };
  struct StaleSource : UnitVariant<StaleSource> {};
  struct IncompleteActivity : UnitVariant<IncompleteActivity> {};
  struct UnknownLease : UnitVariant<UnknownLease> {};
  struct UnknownPlan : UnitVariant<UnknownPlan> {};
  struct PlanHasNoAudio : UnitVariant<PlanHasNoAudio> {};
  struct PlanBasisMismatch : UnitVariant<PlanBasisMismatch> {};
  struct InvalidAnchor : UnitVariant<InvalidAnchor> {};
  struct UnknownChapter : UnitVariant<UnknownChapter> {};
  struct ChapterRemoved : UnitVariant<ChapterRemoved> {};
  struct UnsupportedFile : UnitVariant<UnsupportedFile> {};
  struct EncodeFailed {
    EncodeFailedCode code = EncodeFailedCode::channel_mismatch;
    friend bool operator==(const EncodeFailed&, const EncodeFailed&) = default;
  };

  // The kinds in wire order.
  using Kind = std::variant<
      UnknownSession, UnknownTrack, UnknownLane, UnknownCut, ListingStopped, CutNotActive, IoError, MediaUnreadable,
      MediaMissing, CacheUnreadable, TrackNotReady, InsufficientDiskSpace, RateMismatch, SessionLocked, SessionCorrupt,
      SessionOnNetworkVolume, MigrationFailed, ProjectTooOld, AlignmentInProgress, AlignmentNotApplicable, InvalidRange,
      PlacementInvariant, UnknownProfile, CutOutOfRange, InvalidFade, Cancelled, RenderFailed, NothingToUndo,
      NothingToRedo, RequestIdReused, UnknownModel, UnknownEdit, TranscriptionInProgress, UnknownJob, JobEnded,
      EngineUnavailable, SpeechAssetsUnavailable, UnsupportedLocale, InvalidWordList, ModelInvalid, ModelInUse,
      UnknownToken, StaleToken, TokenAlreadyCut, InvalidCorrection, UnknownParticipant, ParticipantRetired,
      ParticipantInUse, InvalidSetting, SessionBusy, StaleEpoch, ReviewRequired, SpeakerDetectionInProgress,
      StaleSource, IncompleteActivity, UnknownLease, UnknownPlan, PlanHasNoAudio, PlanBasisMismatch, InvalidAnchor,
      UnknownChapter, ChapterRemoved, UnsupportedFile, EncodeFailed>;

  static constexpr std::size_t kind_count = 64;

  Kind kind;

  template <class K>
  requires std::is_constructible_v<Kind, K&&> &&(!std::is_same_v<std::remove_cvref_t<K>, EngineError>)EngineError(K&& k)
      : kind(std::forward<K>(k)) {}

  // The display text, the message the user sees.
  std::string message() const;
  // The kind's stable snake_case code.
  std::string_view code() const;
  // The kind's wire tag, counted from 1 in declaration order.
  std::uint32_t tag() const { return static_cast<std::uint32_t>(kind.index() + 1); }

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  template <class K>
  const K* get_if() const {
    return std::get_if<K>(&kind);
  }

  friend bool operator==(const EngineError&, const EngineError&) = default;
};

// The code of the kind with wire tag `tag` (1 to 64); empty for any other tag.
std::string_view engine_error_code(std::uint32_t tag);

template <class T>
using Result = std::expected<T, EngineError>;

}  // namespace dravenil::core

template <>
struct fmt::formatter<dravenil::core::EngineError> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(const dravenil::core::EngineError& e, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", e.message());
  }
};
