#include "transcript/stored_results.h"

#include <utility>

namespace dravenil::session::transcript {

namespace json = core::json;

void to_json(json::Value& out, const Applied&) { json::ObjectWriter{out}; }

json::Result<Applied> from_json(const json::Node& node, std::type_identity<Applied>) {
  json::ObjectReader r(node, "struct Applied");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Applied{};
}

void to_json(json::Value& out, const Dismissed& value) { json::ObjectWriter(out).field("edit_id", value.edit_id); }

json::Result<Dismissed> from_json(const json::Node& node, std::type_identity<Dismissed>) {
  json::ObjectReader r(node, "struct Dismissed");
  auto edit_id = r.get<core::EditId>("edit_id");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Dismissed{*edit_id};
}

}  // namespace dravenil::session::transcript
