#pragma once

// Where the studio store hands the processed caches it takes out of use. The
// files of a retired cache may only go once nobody reads them any more (a render,
// the level analysis, the playback state), so retiring answers whether they
// went now or must be asked about again later.

#include <expected>

#include "dravenil-core/studio_record.h"
#include "processing/studio_error.h"

namespace dravenil::session::processing {

class CacheRetirement {
 public:
  virtual ~CacheRetirement() = default;

  // Retires the files of `record`'s cache: true when they are gone, false while a
  // reader still holds them.
  virtual std::expected<bool, StudioError> retire_record(const core::StudioRecord& record) = 0;
};

}  // namespace dravenil::session::processing
