#include "dravenil-core/chapter_snapshot.h"

namespace dravenil::core {

void to_json(json::Value& out, const ChapterSnapshot& chapter) {
  json::ObjectWriter w(out);
  w.field("id", chapter.id);
  w.field("title", chapter.title);
  w.field("anchor", chapter.anchor);
  w.field("out_time", chapter.out_time);
  w.field("state", chapter.state);
}

}  // namespace dravenil::core
