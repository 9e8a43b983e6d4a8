#include "dravenil-core/transcript_ref.h"

#include <variant>

namespace dravenil::core {
namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t hash_value(const TokenRef& ref) {
  std::size_t h = ref.value.index();
  if (auto* e = ref.as_engine()) return combine(combine(h, e->transcript_id.uuid().hash()), e->index);
  return combine(h, std::hash<std::uint64_t>{}(ref.as_inserted()->edit_id.value));
}

std::size_t hash_value(const ViewRef& ref) {
  std::size_t h = ref.value.index();
  if (auto* t = ref.as_token()) return combine(h, hash_value(*t));
  auto span = [&](Frames start, Frames end) {
    return combine(combine(h, std::hash<std::uint64_t>{}(start.value)), std::hash<std::uint64_t>{}(end.value));
  };
  if (auto* p = ref.as_pause()) return span(p->start, p->end);
  auto* s = ref.as_sound();
  return span(s->start, s->end);
}

}  // namespace dravenil::core

namespace dravenil::core {
namespace {

constexpr std::string_view token_tags[] = {"engine", "inserted"};
constexpr std::string_view view_tags[] = {"token", "pause", "sound"};

template <class Span>
void write_span(json::Value& out, const Span& span) {
  json::ObjectWriter(out).field("start", span.start).field("end", span.end);
}

template <class Span>
json::Result<Span> read_span(const json::Node& node, std::string_view what) {
  json::ObjectReader r(node, what);
  auto start = r.get<Frames>("start");
  auto end = r.get<Frames>("end");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Span{*start, *end};
}

}  // namespace

void to_json(json::Value& out, const TokenRef& ref) {
  json::set_object(out);
  if (auto* e = ref.as_engine()) {
    json::ObjectWriter(json::add_member(out, "engine"))
        .field("transcript_id", e->transcript_id)
        .field("index", e->index);
  } else {
    json::ObjectWriter(json::add_member(out, "inserted")).field("edit_id", ref.as_inserted()->edit_id);
  }
}

json::Result<TokenRef> from_json(const json::Node& node, std::type_identity<TokenRef>) {
  json::VariantReader v(node, token_tags);
  auto index = v.index();
  auto payload = index ? v.payload_node() : std::nullopt;
  if (!payload) return std::unexpected(*v.finish());
  if (*index == 0) {
    json::ObjectReader r(*payload, "struct variant TokenRef::engine");
    auto transcript = r.get<TranscriptId>("transcript_id");
    auto word = r.get<std::uint32_t>("index");
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return TokenRef::engine(*transcript, *word);
  }
  json::ObjectReader r(*payload, "struct variant TokenRef::inserted");
  auto edit = r.get<EditId>("edit_id");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return TokenRef::inserted(*edit);
}

void to_json(json::Value& out, const PauseRef& ref) { write_span(out, ref); }
json::Result<PauseRef> from_json(const json::Node& node, std::type_identity<PauseRef>) {
  return read_span<PauseRef>(node, "struct PauseRef");
}

void to_json(json::Value& out, const SoundRef& ref) { write_span(out, ref); }
json::Result<SoundRef> from_json(const json::Node& node, std::type_identity<SoundRef>) {
  return read_span<SoundRef>(node, "struct SoundRef");
}

void to_json(json::Value& out, const ViewRef& ref) {
  if (auto* t = ref.as_token())
    json::write_variant(out, "token", *t);
  else if (auto* p = ref.as_pause())
    json::write_variant(out, "pause", *p);
  else
    json::write_variant(out, "sound", *ref.as_sound());
}

json::Result<ViewRef> from_json(const json::Node& node, std::type_identity<ViewRef>) {
  json::VariantReader v(node, view_tags);
  auto index = v.index();
  if (!index) return std::unexpected(*v.finish());
  switch (*index) {
    case 0:
      if (auto t = v.payload<TokenRef>()) return ViewRef(*t);
      break;
    case 1:
      if (auto p = v.payload<PauseRef>()) return ViewRef(*p);
      break;
    default:
      if (auto s = v.payload<SoundRef>()) return ViewRef(*s);
      break;
  }
  return std::unexpected(*v.finish());
}

}  // namespace dravenil::core
