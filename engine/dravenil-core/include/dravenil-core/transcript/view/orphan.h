#pragma once

// An overlay edit that the transcript view could not place on any word.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"

namespace dravenil::core::transcript::view {

enum class OrphanKind : std::uint8_t { correct, assign_speaker, insert };

}  // namespace dravenil::core::transcript::view

namespace dravenil::core {
template <>
struct EnumNames<transcript::view::OrphanKind> {
  static constexpr std::array<std::string_view, 3> names{"correct", "assign_speaker", "insert"};
};
}  // namespace dravenil::core

namespace dravenil::core::transcript::view {

struct Orphan {
  EditId edit_id;
  OrphanKind kind = OrphanKind::correct;
  TrackId track_id;
  Frames start;
  Frames end;
  std::optional<std::string> text;  // the edit's word text, where it has one

  friend bool operator==(const Orphan&, const Orphan&) = default;
};

// Orders orphans by edit id, ascending; orphans of one edit keep the order in
// which they were collected.
void sort_orphans(std::vector<Orphan>& orphans);

}  // namespace dravenil::core::transcript::view
