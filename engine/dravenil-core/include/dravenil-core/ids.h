#pragma once

// Typed identifiers of the engine. Every UUID-backed identifier is its own
// type (a TrackId never stands where a CutId is expected), built from one
// template; EditId and Revision are counters.
//
// Text form: the 36-character lower-case hyphenated UUID, the only form the
// engine writes. Reading accepts every form Uuid::parse accepts. Order and
// equality are those of the 16 bytes, first byte first; the hash covers them.

#include "dravenil-core/json.h"
#include "dravenil-core/uuid.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "dravenil-core/plain_formatter.h"
#include "dravenil-core/try.h"

#include <fmt/core.h>

namespace dravenil::core {

class ContentHash;

// Base of the UUID identifiers: `Derived` is the identifier itself, so two
// identifier types never compare, convert or hash as each other.
// `Random` says whether the engine mints new values at random (make()).
template <class Derived, bool Random = true>
class UuidId {
 public:
  using UuidIdTag = Derived;

  constexpr UuidId() = default;
  constexpr explicit UuidId(const Uuid& uuid) : uuid_(uuid) {}

  // A new random (version 4) identifier.
  static Derived make() requires Random { return Derived(Uuid::random()); }

  static std::expected<Derived, std::string> parse(std::string_view text) {
    const Uuid uuid = DRAVENIL_TRY(Uuid::parse(text));
    return Derived(uuid);
  }

  constexpr const Uuid& uuid() const { return uuid_; }
  std::string to_string() const { return uuid_.to_string(); }

  friend constexpr bool operator==(const Derived& a, const Derived& b) { return a.uuid_ == b.uuid_; }
  friend constexpr std::strong_ordering operator<=>(const Derived& a, const Derived& b) { return a.uuid_ <=> b.uuid_; }

 private:
  Uuid uuid_;
};

template <class T>
concept UuidIdentifier = requires {
  typename T::UuidIdTag;
}
&&std::same_as<typename T::UuidIdTag, T> &&
    (std::derived_from<T, UuidId<T, true>> || std::derived_from<T, UuidId<T, false>>);

struct RecordingId;

// A track of the project. Derived, never random: from the content hash of
// its media or from the recording it came from.
struct TrackId : UuidId<TrackId, false> {
  using UuidId::UuidId;
  // The same media content always gives the same track id.
  static TrackId from_content_hash(const ContentHash& hash);
  // Input `index` (0-based, in input order) of recording `recording`.
  static TrackId from_recording(const RecordingId& recording, std::uint32_t index);
};

struct CutId : UuidId<CutId> {
  using UuidId::UuidId;
};
// Carried by every mutating command; supplied by the caller.
struct RequestId : UuidId<RequestId> {
  using UuidId::UuidId;
};
struct ParticipantId : UuidId<ParticipantId> {
  using UuidId::UuidId;
};
struct RecordingId : UuidId<RecordingId> {
  using UuidId::UuidId;
};
struct PlanId : UuidId<PlanId> {
  using UuidId::UuidId;
};
struct SpeakerRunId : UuidId<SpeakerRunId> {
  using UuidId::UuidId;
};
struct JobId : UuidId<JobId> {
  using UuidId::UuidId;
};
struct TranscriptId : UuidId<TranscriptId> {
  using UuidId::UuidId;
};
struct LeaseId : UuidId<LeaseId> {
  using UuidId::UuidId;
};
// The workspace a project belongs to; supplied by the application.
struct WorkspaceToken : UuidId<WorkspaceToken> {
  using UuidId::UuidId;
};

// The request id of position `position` inside the batch `batch` of an edit
// history written before edit rows carried their own request ids.
RequestId edit_row_request_id(const Uuid& batch, std::uint32_t position);

// The sequence number of an edit in the project's edit history (not a UUID).
// Shown in messages as "edit {n}".
struct EditId {
  std::uint64_t value = 0;
  std::string to_string() const;
  friend constexpr auto operator<=>(const EditId&, const EditId&) = default;
};

// The transcript revision counter.
struct Revision {
  std::uint64_t value = 0;
  friend constexpr auto operator<=>(const Revision&, const Revision&) = default;
};

// JSON: a number.
void to_json(json::Value& out, const EditId& id);
json::Result<EditId> from_json(const json::Node& node, std::type_identity<EditId>);
void to_json(json::Value& out, const Revision& revision);
json::Result<Revision> from_json(const json::Node& node, std::type_identity<Revision>);

// JSON of every UUID identifier: that of its Uuid.
template <class T>
struct json::Codec<T, std::enable_if_t<UuidIdentifier<T>>> {
  static Result<T> read(const Node& node) {
    const Uuid uuid = DRAVENIL_TRY(json::read<Uuid>(node));
    return T(uuid);
  }
  static void write(Value& out, const T& id) { json::write(out, id.uuid()); }
};

}  // namespace dravenil::core

template <dravenil::core::UuidIdentifier T>
struct std::hash<T> {
  std::size_t operator()(const T& id) const noexcept { return id.uuid().hash(); }
};
template <>
struct std::hash<dravenil::core::Uuid> {
  std::size_t operator()(const dravenil::core::Uuid& u) const noexcept { return u.hash(); }
};
template <>
struct std::hash<dravenil::core::EditId> {
  std::size_t operator()(dravenil::core::EditId id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};
template <>
struct std::hash<dravenil::core::Revision> {
  std::size_t operator()(dravenil::core::Revision r) const noexcept { return std::hash<std::uint64_t>{}(r.value); }
};

template <>
struct fmt::formatter<dravenil::core::Uuid> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(const dravenil::core::Uuid& u, Ctx& ctx) const {
    char text[36];
    u.to_chars(text);
    return fmt::format_to(ctx.out(), "{}", fmt::string_view(text, 36));
  }
};
template <dravenil::core::UuidIdentifier T>
struct fmt::formatter<T> : fmt::formatter<dravenil::core::Uuid> {
  template <class Ctx>
  auto format(const T& id, Ctx& ctx) const {
    return fmt::formatter<dravenil::core::Uuid>::format(id.uuid(), ctx);
  }
};
template <>
struct fmt::formatter<dravenil::core::EditId> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(dravenil::core::EditId id, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "edit {}", id.value);
  }
};
template <>
struct fmt::formatter<dravenil::core::Revision> : dravenil::core::PlainFormatter {
  template <class Ctx>
  auto format(dravenil::core::Revision r, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", r.value);
  }
};
