#include "cut_json.h"

#include "dravenil-core/units.h"

namespace dravenil::core {

void to_json(json::Value& out, const Cut& cut) {
  json::ObjectWriter w(out);
  w.field("start", cut.start);
  w.field("end", cut.end);
  w.field("fade", cut.fade);
}

json::Result<Cut> from_json(const json::Node& node, std::type_identity<Cut>) {
  json::ObjectReader r(node, "struct Cut");
  auto start = r.get<Frames>("start");
  auto end = r.get<Frames>("end");
  auto fade = r.get<Frames>("fade");
  if (fade) {
    if (auto even = Fade::make(*fade); !even) {
      // The fade's own value is where reading stopped.
      auto at = node.is_object() ? node.member("fade") : std::nullopt;
      r.fail((at ? *at : node).error(even.error().message()));
    }
  }
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Cut{*start, *end, *fade};
}

}  // namespace dravenil::core
