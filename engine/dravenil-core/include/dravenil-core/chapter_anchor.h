#pragma once

// Where a chapter begins: at the head of the programme, or at the word of a
// track that starts at a given frame of that track's source time.
//
// Stored as an object tagged by "at": {"at":"head"} or
// {"at":"word","track_id":"…","start":n}.

#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/units.h"

#include <type_traits>
#include <variant>

namespace dravenil::core {

struct ChapterAnchor {
  struct Head {
    friend bool operator==(const Head&, const Head&) = default;
  };
  struct Word {
    TrackId track_id;
    Frames start;
    friend bool operator==(const Word&, const Word&) = default;
  };

  std::variant<Head, Word> value;

  static ChapterAnchor head() { return ChapterAnchor{Head{}}; }
  static ChapterAnchor word(TrackId track_id, Frames start) { return ChapterAnchor{Word{track_id, start}}; }

  const Word* as_word() const { return std::get_if<Word>(&value); }

  friend bool operator==(const ChapterAnchor&, const ChapterAnchor&) = default;
};

void to_json(json::Value& out, const ChapterAnchor& anchor);
json::Result<ChapterAnchor> from_json(const json::Node& node, std::type_identity<ChapterAnchor>);

}  // namespace dravenil::core
