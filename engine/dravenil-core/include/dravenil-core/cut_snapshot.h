#pragma once

// One active cut as the session snapshot shows it.

#include "dravenil-core/enum_names.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/units.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dravenil::core {

// How a cut's edges were set: by the cut placement, moved by a nudge, or
// taken exactly where the command put them.
enum class CutOrigin : std::uint8_t { placed, nudged, exact };

template <>
struct EnumNames<CutOrigin> {
  static constexpr std::array<std::string_view, 3> names{"placed", "nudged", "exact"};
};

// What a cut removed: the kind of its source and the transcript tokens it
// covers.
struct CutSourceSummary {
  CutSourceKind kind{};
  std::uint32_t tokens = 0;

  friend bool operator==(const CutSourceSummary&, const CutSourceSummary&) = default;
};

struct CutSnapshot {
  CutId cut_id;
  // The edit that gave the cut its current form.
  EditId edit_id;
  // Source time line, half-open.
  Frames start;
  Frames end;
  Frames fade;
  CutOrigin origin = CutOrigin::placed;
  // The request id of the batch that made the cut (a nudge keeps it).
  RequestId batch_id;
  // Absent when the project has no recorded source for the cut.
  std::optional<CutSourceSummary> source;

  friend bool operator==(const CutSnapshot&, const CutSnapshot&) = default;
};

void to_json(json::Value& out, const CutSourceSummary& source);
void to_json(json::Value& out, const CutSnapshot& cut);

}  // namespace dravenil::core
