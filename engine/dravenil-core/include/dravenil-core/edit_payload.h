#pragma once

// The stored document of one edit: the `payload` column of an edit row.
//
// A document is one compact JSON object: "kind" with the kind's name, then
// the kind's fields in the order declared below, directly in the same object.
// The three cut kinds carry no version and no cut id (the row holds the cut
// id); every other kind carries "v":1. Documents are written once and never
// rewritten, so the reader accepts every document ever written: keys in any
// order, unknown keys ignored, absent optional fields read as none.
//
//     json::to_text(payload)                    the document
//     json::from_text<EditPayload>(text)        the payload, or a JSON error

#include "dravenil-core/chapter_anchor.h"
#include "dravenil-core/cut.h"
#include "dravenil-core/cut_hint.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace dravenil::core {

// The sixteen kinds of edit, in their fixed order.
enum class EditKind : std::uint8_t {
  cut,
  nudge,
  remove,
  correct,
  assign_speaker,
  insert,
  delete_insert,
  clear_overlay,
  rebind,
  retire,
  reassign_track,
  chapter_add,
  chapter_rename,
  chapter_move,
  chapter_remove,
  dismiss_sound,
};

template <>
struct EnumNames<EditKind> {
  static constexpr std::array<std::string_view, 16> names{"cut",
                                                          "nudge",
                                                          "remove",
                                                          "correct",
                                                          "assign_speaker",
                                                          "insert",
                                                          "delete_insert",
                                                          "clear_overlay",
                                                          "rebind",
                                                          "retire",
                                                          "reassign_track",
                                                          "chapter_add",
                                                          "chapter_rename",
                                                          "chapter_move",
                                                          "chapter_remove",
                                                          "dismiss_sound"};
};

// Cut, nudge and remove: the kinds whose rows name a cut.
constexpr bool is_cut_kind(EditKind kind) {
  return kind == EditKind::cut || kind == EditKind::nudge || kind == EditKind::remove;
}

// The document version of every kind but the cut kinds: always 1. Reading
// any other number fails with UnknownPayloadVersion's message.
struct PayloadVersion {
  static constexpr std::uint64_t value = 1;
  friend bool operator==(const PayloadVersion&, const PayloadVersion&) = default;
};

void to_json(json::Value& out, const PayloadVersion& version);
json::Result<PayloadVersion> from_json(const json::Node& node, std::type_identity<PayloadVersion>);

struct UnknownPayloadVersion {
  std::uint64_t value = 0;
  // "payload version {n} is not 1"
  std::string message() const;
};

// Where an inserted word came from; its only value is a sound token.
enum class InsertSource : std::uint8_t { sound };

template <>
struct EnumNames<InsertSource> {
  static constexpr std::array<std::string_view, 1> names{"sound"};
};

// A new cut; the row's cut id names it.
struct CutPayload {
  Cut cut;
  CutHint hint = CutHint::asr;
  friend bool operator==(const CutPayload&, const CutPayload&) = default;
};

// New edges for the row's cut.
struct NudgePayload {
  Cut cut;
  friend bool operator==(const NudgePayload&, const NudgePayload&) = default;
};

// Restores the row's cut.
struct RemovePayload {
  friend bool operator==(const RemovePayload&, const RemovePayload&) = default;
};

// Replaces a word's text. `target` is the insert edit when the corrected
// word is an inserted one, none for an engine word.
struct CorrectPayload {
  PayloadVersion v;
  TrackId track_id;
  Frames start;
  Frames end;
  // The text before the correction, to find the word again.
  std::string original;
  std::string text;
  std::optional<EditId> target;
  friend bool operator==(const CorrectPayload&, const CorrectPayload&) = default;
};

// Gives a span of a track to a speaker (none unassigns).
struct AssignSpeakerPayload {
  PayloadVersion v;
  TrackId track_id;
  Frames start;
  Frames end;
  std::optional<ParticipantId> participant;
  friend bool operator==(const AssignSpeakerPayload&, const AssignSpeakerPayload&) = default;
};

// A word the transcription does not have.
struct InsertPayload {
  PayloadVersion v;
  TrackId track_id;
  Frames start;
  Frames end;
  std::string text;
  // Written only when present.
  std::optional<InsertSource> source;
  friend bool operator==(const InsertPayload&, const InsertPayload&) = default;
};

// Deletes the word that the insert edit `edit_id` added.
struct DeleteInsertPayload {
  PayloadVersion v;
  EditId edit_id;
  friend bool operator==(const DeleteInsertPayload&, const DeleteInsertPayload&) = default;
};

// A track was re-transcribed by `job`: its earlier corrections and speaker
// assignments stop applying.
struct ClearOverlayPayload {
  PayloadVersion v;
  TrackId track_id;
  JobId job;
  friend bool operator==(const ClearOverlayPayload&, const ClearOverlayPayload&) = default;
};

// Binds a slot of a speaker-detection run to another participant.
struct RebindPayload {
  PayloadVersion v;
  SpeakerRunId run_id;
  SpeakerSlot slot;
  std::optional<ParticipantId> from;
  std::optional<ParticipantId> to;
  friend bool operator==(const RebindPayload&, const RebindPayload&) = default;
};

// Retires a participant, merging it into `into` when present.
struct RetirePayload {
  PayloadVersion v;
  ParticipantId participant;
  std::optional<ParticipantId> into;
  friend bool operator==(const RetirePayload&, const RetirePayload&) = default;
};

// Changes the participant of a whole track. Stored under "track".
struct ReassignTrackPayload {
  PayloadVersion v;
  TrackId track;
  std::optional<ParticipantId> from;
  std::optional<ParticipantId> to;
  friend bool operator==(const ReassignTrackPayload&, const ReassignTrackPayload&) = default;
};

// A new chapter, known from then on by this edit's id.
struct ChapterAddPayload {
  PayloadVersion v;
  ChapterAnchor anchor;
  std::string title;
  friend bool operator==(const ChapterAddPayload&, const ChapterAddPayload&) = default;
};

// `chapter` is the id of the chapter_add edit in the three following kinds.
struct ChapterRenamePayload {
  PayloadVersion v;
  EditId chapter;
  std::string title;
  friend bool operator==(const ChapterRenamePayload&, const ChapterRenamePayload&) = default;
};

struct ChapterMovePayload {
  PayloadVersion v;
  EditId chapter;
  ChapterAnchor anchor;
  friend bool operator==(const ChapterMovePayload&, const ChapterMovePayload&) = default;
};

struct ChapterRemovePayload {
  PayloadVersion v;
  EditId chapter;
  friend bool operator==(const ChapterRemovePayload&, const ChapterRemovePayload&) = default;
};

// Hides the sound token whose span is exactly [start, end).
struct DismissSoundPayload {
  PayloadVersion v;
  Frames start;
  Frames end;
  friend bool operator==(const DismissSoundPayload&, const DismissSoundPayload&) = default;
};

// What an edit contributes to the transcript view, when it contributes.
using ViewEdit = std::variant<CorrectPayload, AssignSpeakerPayload, InsertPayload, DeleteInsertPayload>;

struct ViewOverlay {
  ViewEdit edit;
  // The edit that made it.
  EditId edit_id;
  friend bool operator==(const ViewOverlay&, const ViewOverlay&) = default;
};

struct EditPayload {
  // One alternative per kind, in EditKind order.
  using Value = std::variant<CutPayload, NudgePayload, RemovePayload, CorrectPayload, AssignSpeakerPayload,
                             InsertPayload, DeleteInsertPayload, ClearOverlayPayload, RebindPayload, RetirePayload,
                             ReassignTrackPayload, ChapterAddPayload, ChapterRenamePayload, ChapterMovePayload,
                             ChapterRemovePayload, DismissSoundPayload>;

  Value value;

  template <class P>
  requires std::is_constructible_v<Value, P&&> &&
      (!std::is_same_v<std::remove_cvref_t<P>, EditPayload>)EditPayload(P&& payload)
      : value(std::forward<P>(payload)) {}

  EditKind kind() const { return static_cast<EditKind>(value.index()); }

  template <class P>
  const P* get_if() const {
    return std::get_if<P>(&value);
  }

  // The overlay of a correct, assign_speaker, insert or delete_insert edit;
  // none for every other kind.
  std::optional<ViewEdit> view_edit() const;
  std::optional<ViewOverlay> view_overlay(EditId edit_id) const;

  friend bool operator==(const EditPayload&, const EditPayload&) = default;
};

void to_json(json::Value& out, const EditPayload& payload);
json::Result<EditPayload> from_json(const json::Node& node, std::type_identity<EditPayload>);

}  // namespace dravenil::core
