#pragma once

// How the project was last set up for export, which companion files go with
// the audio, and the record of those last written: columns of the session row.

#include <expected>
#include <optional>

#include "db/sql_error.h"
#include "dravenil-core/companion_records.h"
#include "dravenil-core/companion_settings.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/export_settings.h"

namespace dravenil::session::db {

class Connection;

namespace export_settings {

// The stored settings, checked column by column and then as a whole; a custom
// destination is stored with its LUFS value and every other without one.
core::Result<core::ExportSettings> load_export_settings(Connection& conn);

// Stores the settings as given: the caller validates them first.
std::expected<void, SqlError> write_export_settings(Connection& conn, const core::ExportSettings& settings);

core::Result<core::CompanionSettings> load_companion_settings(Connection& conn);

std::expected<void, SqlError> write_companion_settings(Connection& conn, const core::CompanionSettings& settings);

// None while no export has written companion files. The older stored form, one
// record for every file of an export, is read into the current records.
core::Result<std::optional<core::CompanionRecords>> load_last_companions(Connection& conn);

std::expected<void, SqlError> write_last_companions(Connection& conn, const core::CompanionRecords& records);

}  // namespace export_settings
}  // namespace dravenil::session::db
