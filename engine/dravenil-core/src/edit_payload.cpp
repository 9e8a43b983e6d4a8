#include "dravenil-core/edit_payload.h"

#include "dravenil-core/try.h"

#include "cut_json.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/core.h>

namespace dravenil::core {

std::string UnknownPayloadVersion::message() const { return fmt::format("payload version {} is not 1", value); }

void to_json(json::Value& out, const PayloadVersion&) { json::write(out, PayloadVersion::value); }

json::Result<PayloadVersion> from_json(const json::Node& node, std::type_identity<PayloadVersion>) {
  const std::uint64_t number = DRAVENIL_TRY(json::read<std::uint64_t>(node));
  if (number != PayloadVersion::value) return std::unexpected(node.error(UnknownPayloadVersion{number}.message()));
  return PayloadVersion{};
}

namespace {

// The fields of each kind's record, in written order. `f(key, member)` visits
// a field; `f.omit_none(key, member)` one that is left out when none.
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, CutPayload>
void fields(F& f, P& p) {
  f("cut", p.cut);
  f("hint", p.hint);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, NudgePayload>
void fields(F& f, P& p) { f("cut", p.cut); }
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, RemovePayload>
void fields(F&, P&) {}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, CorrectPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("track_id", p.track_id);
  f("start", p.start);
  f("end", p.end);
  f("original", p.original);
  f("text", p.text);
  f("target", p.target);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, AssignSpeakerPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("track_id", p.track_id);
  f("start", p.start);
  f("end", p.end);
  f("participant", p.participant);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, InsertPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("track_id", p.track_id);
  f("start", p.start);
  f("end", p.end);
  f("text", p.text);
  f.omit_none("source", p.source);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, DeleteInsertPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("edit_id", p.edit_id);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, ClearOverlayPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("track_id", p.track_id);
  f("job", p.job);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, RebindPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("run_id", p.run_id);
  f("slot", p.slot);
  f("from", p.from);
  f("to", p.to);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, RetirePayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("participant", p.participant);
  f("into", p.into);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, ReassignTrackPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("track", p.track);
  f("from", p.from);
  f("to", p.to);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, ChapterAddPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("anchor", p.anchor);
  f("title", p.title);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, ChapterRenamePayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("chapter", p.chapter);
  f("title", p.title);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, ChapterMovePayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("chapter", p.chapter);
  f("anchor", p.anchor);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, ChapterRemovePayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("chapter", p.chapter);
}
template <class F, class P>
requires std::is_same_v<std::remove_const_t<P>, DismissSoundPayload>
void fields(F& f, P& p) {
  f("v", p.v);
  f("start", p.start);
  f("end", p.end);
}

struct FieldWriter {
  json::ObjectWriter& w;
  template <class T>
  void operator()(std::string_view key, const T& value) {
    w.field(key, value);
  }
  template <class T>
  void omit_none(std::string_view key, const std::optional<T>& value) {
    if (value) w.field(key, *value);
  }
};

struct FieldReader {
  json::ObjectReader& r;
  template <class T>
  void operator()(std::string_view key, T& member) {
    if (auto value = r.get<T>(key)) member = std::move(*value);
  }
  template <class T>
  void omit_none(std::string_view key, std::optional<T>& member) {
    (*this)(key, member);
  }
};

// "struct CorrectPayload" and the like, for the reader's messages.
constexpr std::array<std::string_view, 16> record_names{
    "struct CutPayload",           "struct NudgePayload",         "struct RemovePayload",
    "struct CorrectPayload",       "struct AssignSpeakerPayload", "struct InsertPayload",
    "struct DeleteInsertPayload",  "struct ClearOverlayPayload",  "struct RebindPayload",
    "struct RetirePayload",        "struct ReassignTrackPayload", "struct ChapterAddPayload",
    "struct ChapterRenamePayload", "struct ChapterMovePayload",   "struct ChapterRemovePayload",
    "struct DismissSoundPayload"};

// A record that reads but that no command could have written; most kinds
// take whatever reads.
template <class P>
std::optional<json::Error> impossible(const json::Node&, const P&) {
  return std::nullopt;
}

// A correction finds its word again by the word's span, and no stored word
// ends before it starts.
std::optional<json::Error> impossible(const json::Node& node, const CorrectPayload& p) {
  if (p.start <= p.end) return std::nullopt;
  return node.error(fmt::format("correction starts at {}, after its end at {}", p.start, p.end));
}

template <std::size_t I>
json::Result<EditPayload> read_kind(const json::Node& node) {
  std::variant_alternative_t<I, EditPayload::Value> payload{};
  json::ObjectReader r(node, record_names[I]);
  FieldReader reader{r};
  fields(reader, payload);
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  if (auto e = impossible(node, payload)) return std::unexpected(std::move(*e));
  return EditPayload(std::move(payload));
}

using KindReader = json::Result<EditPayload> (*)(const json::Node&);

constexpr auto kind_readers = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<KindReader, sizeof...(I)>{&read_kind<I>...};
}
(std::make_index_sequence<std::variant_size_v<EditPayload::Value>>{});

static_assert(kind_readers.size() == enum_count<EditKind>());

}  // namespace

void to_json(json::Value& out, const EditPayload& payload) {
  json::ObjectWriter w(out);
  w.field("kind", payload.kind());
  FieldWriter writer{w};
  std::visit([&](const auto& record) { fields(writer, record); }, payload.value);
}

json::Result<EditPayload> from_json(const json::Node& node, std::type_identity<EditPayload>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("internally tagged enum EditPayload"));
  auto tag = node.member("kind");
  if (!tag) return std::unexpected(node.error("missing field `kind`"));
  const std::string name = DRAVENIL_TRY(json::read<std::string>(*tag));
  auto kind = from_name<EditKind>(name);
  if (!kind) {
    const auto& names = EnumNames<EditKind>::names;
    return std::unexpected(
        json::detail::unknown_variant(*tag, name, std::span<const std::string_view>(names.data(), names.size())));
  }
  return kind_readers[static_cast<std::size_t>(*kind)](node);
}

std::optional<ViewEdit> EditPayload::view_edit() const {
  return std::visit(
      [](const auto& record) -> std::optional<ViewEdit> {
        if constexpr (std::is_constructible_v<ViewEdit, decltype(record)>)
          return ViewEdit(record);
        else
          return std::nullopt;
      },
      value);
}

std::optional<ViewOverlay> EditPayload::view_overlay(EditId edit_id) const {
  auto edit = view_edit();
  if (!edit) return std::nullopt;
  return ViewOverlay{std::move(*edit), edit_id};
}

}  // namespace dravenil::core
