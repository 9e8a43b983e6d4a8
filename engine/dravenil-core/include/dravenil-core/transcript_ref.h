#pragma once

// References into the transcript view. A ViewRef names a word (a TokenRef),
// a pause or a sound; a TokenRef names a word a speech engine produced (by
// transcript and position) or a word the user inserted (by the insert edit).
// Pauses and sounds have no identity of their own and are named by their span.
//
// Order (total): tokens before pauses before sounds; engine words before
// inserted words; then field by field in declaration order. Two references
// are equal in this order only when they are identical.
//
// JSON (compact, members in the order below):
//     {"token":{"engine":{"transcript_id":"…","index":n}}}
//     {"token":{"inserted":{"edit_id":n}}}
//     {"pause":{"start":n,"end":n}}      {"sound":{"start":n,"end":n}}
// A TokenRef on its own is the inner object ({"engine":{…}}), a PauseRef or
// SoundRef on its own is {"start":n,"end":n}. Readers take members in any
// order, ignore unknown members of the payloads, accept a payload written as
// an array of its fields, and refuse an unknown or capitalised tag, a bare tag
// string, an empty object and a second member.

#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <variant>

namespace dravenil::core {

struct TokenRef {
  // A word a speech engine produced: its transcript and its index in it.
  struct Engine {
    TranscriptId transcript_id;
    std::uint32_t index = 0;
    friend constexpr auto operator<=>(const Engine&, const Engine&) = default;
  };
  // A word the user inserted: the edit that inserted it.
  struct Inserted {
    EditId edit_id;
    friend constexpr auto operator<=>(const Inserted&, const Inserted&) = default;
  };

  std::variant<Engine, Inserted> value;

  TokenRef(Engine e) : value(e) {}
  TokenRef(Inserted i) : value(i) {}

  static TokenRef engine(TranscriptId transcript, std::uint32_t index) { return Engine{transcript, index}; }
  static TokenRef inserted(EditId edit) { return Inserted{edit}; }

  const Engine* as_engine() const { return std::get_if<Engine>(&value); }
  const Inserted* as_inserted() const { return std::get_if<Inserted>(&value); }

  friend auto operator<=>(const TokenRef&, const TokenRef&) = default;
};

struct PauseRef {
  Frames start;
  Frames end;
  friend constexpr auto operator<=>(const PauseRef&, const PauseRef&) = default;
};

struct SoundRef {
  Frames start;
  Frames end;
  friend constexpr auto operator<=>(const SoundRef&, const SoundRef&) = default;
};

struct ViewRef {
  std::variant<TokenRef, PauseRef, SoundRef> value;

  ViewRef(TokenRef t) : value(t) {}
  ViewRef(TokenRef::Engine e) : value(TokenRef(e)) {}
  ViewRef(TokenRef::Inserted i) : value(TokenRef(i)) {}
  ViewRef(PauseRef p) : value(p) {}
  ViewRef(SoundRef s) : value(s) {}

  const TokenRef* as_token() const { return std::get_if<TokenRef>(&value); }
  const PauseRef* as_pause() const { return std::get_if<PauseRef>(&value); }
  const SoundRef* as_sound() const { return std::get_if<SoundRef>(&value); }

  friend auto operator<=>(const ViewRef&, const ViewRef&) = default;
};

std::size_t hash_value(const TokenRef& ref);
std::size_t hash_value(const ViewRef& ref);

void to_json(json::Value& out, const TokenRef& ref);
json::Result<TokenRef> from_json(const json::Node& node, std::type_identity<TokenRef>);
void to_json(json::Value& out, const PauseRef& ref);
json::Result<PauseRef> from_json(const json::Node& node, std::type_identity<PauseRef>);
void to_json(json::Value& out, const SoundRef& ref);
json::Result<SoundRef> from_json(const json::Node& node, std::type_identity<SoundRef>);
void to_json(json::Value& out, const ViewRef& ref);
json::Result<ViewRef> from_json(const json::Node& node, std::type_identity<ViewRef>);

}  // namespace dravenil::core

template <>
struct std::hash<dravenil::core::TokenRef> {
  std::size_t operator()(const dravenil::core::TokenRef& r) const noexcept { return dravenil::core::hash_value(r); }
};
template <>
struct std::hash<dravenil::core::ViewRef> {
  std::size_t operator()(const dravenil::core::ViewRef& r) const noexcept { return dravenil::core::hash_value(r); }
};
