#pragma once

// The small enumerations that outlive the process: written by name into the
// project database (as a column of their own or inside a stored JSON
// document) and read back when a project opens or a command is repeated.
// Names are exact and case-sensitive; the tables list them in declaration
// order, which is also the order an unknown-variant error lists them in.
// A name the reader does not know fails the read; nothing is defaulted.
//
// Written forms: a variant without payload is its name as a JSON string
// ("create"); a variant with payload is an object with one member, the name,
// holding the payload ({"token_already_cut":{"cut_id":"…"}}).

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/unit_variant.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace dravenil::core {

// The operation a participant command performed.
enum class Op : std::uint8_t { create, rename, recolour, assign_track, merge, delete_ };
template <>
struct EnumNames<Op> {
  static constexpr std::array<std::string_view, 6> names{"create",       "rename", "recolour",
                                                         "assign_track", "merge",  "delete"};
};

// What the studio's room-noise assessment found.
enum class RoomNoise : std::uint8_t { found, not_found, not_assessed };
template <>
struct EnumNames<RoomNoise> {
  static constexpr std::array<std::string_view, 3> names{"Found", "NotFound", "NotAssessed"};
};

// Why a reference of a cut batch was skipped.
struct SkipCode {
  struct StaleToken : UnitVariant<StaleToken> {};
  // `cut_id` is the cut that already holds the token.
  struct TokenAlreadyCut {
    CutId cut_id;
    friend bool operator==(const TokenAlreadyCut&, const TokenAlreadyCut&) = default;
  };
  struct CutOutOfRange : UnitVariant<CutOutOfRange> {};
  struct InvalidRange : UnitVariant<InvalidRange> {};
  std::variant<StaleToken, TokenAlreadyCut, CutOutOfRange, InvalidRange> value;
  friend bool operator==(const SkipCode&, const SkipCode&) = default;
};
template <>
struct json::VariantNames<SkipCode> {
  static constexpr std::array<std::string_view, 4> names{"stale_token", "token_already_cut", "cut_out_of_range",
                                                         "invalid_range"};
};
// The payload {"cut_id":"…"} (also read from ["…"]).
void to_json(json::Value& out, const SkipCode::TokenAlreadyCut& payload);
json::Result<SkipCode::TokenAlreadyCut> from_json(const json::Node& node,
                                                  std::type_identity<SkipCode::TokenAlreadyCut>);

enum class TranscriptionFailureCode : std::uint8_t {
  engine_error,
  assets_missing,
  model_missing,
  read_failed,
};
template <>
struct EnumNames<TranscriptionFailureCode> {
  static constexpr std::array<std::string_view, 4> names{"engine_error", "assets_missing", "model_missing",
                                                         "read_failed"};
};

// Why a transcription failed, with the operating system's error code when
// there is one. JSON {"code":…,"os_code":n|null}; "os_code" may be missing.
struct TranscriptionFailure {
  TranscriptionFailureCode code = TranscriptionFailureCode::engine_error;
  std::optional<std::int64_t> os_code;
  friend bool operator==(const TranscriptionFailure&, const TranscriptionFailure&) = default;
};
void to_json(json::Value& out, const TranscriptionFailure& failure);
json::Result<TranscriptionFailure> from_json(const json::Node& node, std::type_identity<TranscriptionFailure>);

// The state of a transcription group operation. Stored as the whole `state`
// column; a committed state is always an object whose one key is
// "Committed", and the same state always gives the same text.
struct GroupState {
  struct Adding : UnitVariant<Adding> {};
  struct Prepared : UnitVariant<Prepared> {};
  struct Refused {
    TranscriptionFailure failure;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Recognizing : UnitVariant<Recognizing> {};
  struct Interrupted : UnitVariant<Interrupted> {};
  struct Failed {
    TranscriptionFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  // The transcripts the operation committed, one per track, in the
  // operation's order; written as [[track id, transcript id], …].
  struct Committed {
    std::vector<std::pair<TrackId, TranscriptId>> transcripts;
    friend bool operator==(const Committed&, const Committed&) = default;
  };
  std::variant<Adding, Prepared, Refused, Recognizing, Interrupted, Failed, Committed> value;
  friend bool operator==(const GroupState&, const GroupState&) = default;
};
template <>
struct json::VariantNames<GroupState> {
  static constexpr std::array<std::string_view, 7> names{"Adding",      "Prepared", "Refused",  "Recognizing",
                                                         "Interrupted", "Failed",   "Committed"};
};
void to_json(json::Value& out, const GroupState::Refused& payload);
json::Result<GroupState::Refused> from_json(const json::Node& node, std::type_identity<GroupState::Refused>);
void to_json(json::Value& out, const GroupState::Failed& payload);
json::Result<GroupState::Failed> from_json(const json::Node& node, std::type_identity<GroupState::Failed>);
void to_json(json::Value& out, const GroupState::Committed& payload);
json::Result<GroupState::Committed> from_json(const json::Node& node, std::type_identity<GroupState::Committed>);

// The kind of a wordless interval (a stretch of audio with no words), the
// third element of each stored [start, end, kind] interval.
namespace wordless {
enum class Kind : std::uint8_t { pause, sound };
}  // namespace wordless
template <>
struct EnumNames<wordless::Kind> {
  static constexpr std::array<std::string_view, 2> names{"pause", "sound"};
};

// What a cut was made from. Stored by itself in the cut-source `kind` column.
enum class CutSourceKind : std::uint8_t { words, filler, pause, sound, mixed };
template <>
struct EnumNames<CutSourceKind> {
  static constexpr std::array<std::string_view, 5> names{"words", "filler", "pause", "sound", "mixed"};
};

// The processors an alignment pass may use. Stored by itself in a column.
enum class ComputeUnits : std::uint8_t { cpu_and_gpu, cpu_only };
template <>
struct EnumNames<ComputeUnits> {
  static constexpr std::array<std::string_view, 2> names{"cpu_and_gpu", "cpu_only"};
};

// Why an alignment pass failed. Stored by itself in a column.
enum class AlignmentFailure : std::uint8_t {
  model_unavailable,
  model_output_invalid,
  lease_revoked,
  engine_error,
};
template <>
struct EnumNames<AlignmentFailure> {
  static constexpr std::array<std::string_view, 4> names{"model_unavailable", "model_output_invalid", "lease_revoked",
                                                         "engine_error"};
};

// The result of storing an alignment; the failure is written by name:
// {"failed":"lease_revoked"}.
struct AlignmentOutcome {
  struct Stored : UnitVariant<Stored> {};
  struct Failed {
    AlignmentFailure failure = AlignmentFailure::model_unavailable;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled : UnitVariant<Cancelled> {};
  struct StaleSource : UnitVariant<StaleSource> {};
  std::variant<Stored, Failed, Cancelled, StaleSource> value;
  friend bool operator==(const AlignmentOutcome&, const AlignmentOutcome&) = default;
};
template <>
struct json::VariantNames<AlignmentOutcome> {
  static constexpr std::array<std::string_view, 4> names{"stored", "failed", "cancelled", "stale_source"};
};
void to_json(json::Value& out, const AlignmentOutcome::Failed& payload);
json::Result<AlignmentOutcome::Failed> from_json(const json::Node& node, std::type_identity<AlignmentOutcome::Failed>);

}  // namespace dravenil::core
