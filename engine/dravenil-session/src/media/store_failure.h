#pragma once

#include <cstdint>
#include <filesystem>

#include "db/sql_error.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session::media {

// A failed statement or commit of an import step: a full disk becomes
// InsufficientDiskSpace with `needed` bytes and 0 available, anything else
// IoError at the database.
core::EngineError store_failure(const std::filesystem::path& database, const db::SqlError& error, std::uint64_t needed);

// The same for a failure already turned into the engine's error (beginning a
// transaction): a full disk reports `needed` instead.
core::EngineError with_needed(core::EngineError error, std::uint64_t needed);

}  // namespace dravenil::session::media
