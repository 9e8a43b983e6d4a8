#pragma once

// Column codecs shared by the row readers: each checks a stored value and names
// the column it came from ("table.column") when it refuses it.

#include <cstdint>
#include <string_view>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/units.h"
#include "dravenil-core/uuid.h"

namespace dravenil::session::db::columns {

// 64 hexadecimal digits; the refusal always names tracks.content_hash.
core::Result<core::ContentHash> content_hash(std::string_view text);

// 1 to 4294967295: "{column} is not a sample rate".
core::Result<core::SampleRate> rate(std::int64_t stored, std::string_view column);

// A UUID in any standard text form: "{column} is not a UUID".
core::Result<core::Uuid> uuid(std::string_view text, std::string_view column);

// 0 or more: "{column} is negative".
core::Result<core::Frames> frames(std::int64_t stored, std::string_view column);

}  // namespace dravenil::session::db::columns
