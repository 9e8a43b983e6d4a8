#pragma once

// The two edits of a project's processed-cache record list. A track has at most
// one pending and one effective record per stage: a new pending record replaces
// the earlier pending one, and publishing makes a pending record the only record
// of its track and stage.

#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_record.h"
#include "dravenil-studio/studio_error.h"

namespace dravenil::studio::records {

// Every record but the pending ones of `record`'s track and stage, in order,
// then `record`. "invalid pending cache transition" when `record` is not pending
// or an effective record of the same track, stage and key exists.
std::expected<std::vector<core::StudioRecord>, StudioError> replace_pending(std::span<const core::StudioRecord> records,
                                                                            const core::StudioRecord& record);

struct Published {
  std::vector<core::StudioRecord> records;
  // The effective record the publication displaced, whose cache can be retired.
  std::optional<core::StudioRecord> displaced;
};

// Every record not of that track and stage, in order, then the pending record
// with `key` made effective. "no matching pending cache" without one.
std::expected<Published, StudioError> publish(std::span<const core::StudioRecord> records, const core::TrackId& track,
                                              core::StudioStage stage, const core::ContentHash& key);

}  // namespace dravenil::studio::records
