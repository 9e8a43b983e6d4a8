#include "dravenil-core/chapter_anchor.h"

#include "dravenil-core/try.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace dravenil::core {
namespace {

constexpr std::array<std::string_view, 2> anchor_names{"head", "word"};

}  // namespace

void to_json(json::Value& out, const ChapterAnchor& anchor) {
  json::ObjectWriter w(out);
  if (const auto* word = anchor.as_word()) {
    w.field("at", std::string(anchor_names[1]));
    w.field("track_id", word->track_id);
    w.field("start", word->start);
  } else {
    w.field("at", std::string(anchor_names[0]));
  }
}

json::Result<ChapterAnchor> from_json(const json::Node& node, std::type_identity<ChapterAnchor>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("internally tagged enum ChapterAnchor"));
  auto tag = node.member("at");
  if (!tag) return std::unexpected(node.error("missing field `at`"));
  const std::string name = DRAVENIL_TRY(json::read<std::string>(*tag));
  if (name == anchor_names[0]) return ChapterAnchor::head();
  if (name != anchor_names[1]) return std::unexpected(json::detail::unknown_variant(*tag, name, anchor_names));

  json::ObjectReader r(node, "struct ChapterAnchor::Word");
  auto track_id = r.get<TrackId>("track_id");
  auto start = r.get<Frames>("start");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return ChapterAnchor::word(*track_id, *start);
}

}  // namespace dravenil::core
