#pragma once

#include <expected>

#include "dravenil-core/units.h"
#include "dravenil-session/db/sql_error.h"

namespace dravenil::session::db {

class Connection;

namespace settings {

// The pause durations a project starts from once its rate is known.
struct DefaultDurations {
  core::Frames natural_gap;  // 0.15 s
  core::Frames long_pause;   // 1.5 s
};
DefaultDurations default_durations(core::SampleRate rate);

// Fills the pause durations from the stored rate, overwriting what they hold.
// A row without a usable rate is left as it is. Run by the migration that adds
// the pause columns.
std::expected<void, SqlError> backfill_durations(Connection& conn);

}  // namespace settings
}  // namespace dravenil::session::db
