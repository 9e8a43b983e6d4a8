#pragma once

// A chapter mark placed in the edited programme, as the session snapshot
// lists it.

#include "dravenil-core/chapter_anchor.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravenil::core {

// Where the chapter's anchor fell in the edited programme.
enum class ChapterState : std::uint8_t { placed, moved_to_cut, after_end, conflict };

template <>
struct EnumNames<ChapterState> {
  static constexpr std::array<std::string_view, 4> names{"placed", "moved_to_cut", "after_end", "conflict"};
};

struct ChapterSnapshot {
  // The edit that added the chapter.
  EditId id;
  std::string title;
  ChapterAnchor anchor;
  // The chapter's time in the edited output.
  Frames out_time;
  ChapterState state = ChapterState::placed;

  friend bool operator==(const ChapterSnapshot&, const ChapterSnapshot&) = default;
};

void to_json(json::Value& out, const ChapterSnapshot& chapter);

}  // namespace dravenil::core
