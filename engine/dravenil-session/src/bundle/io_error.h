#pragma once

#include <filesystem>
#include <system_error>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::bundle {

// A file-system failure at `path`: "file system error at {path}: {reason}".
core::EngineError io_error(const std::filesystem::path& path, const std::error_code& error);

}  // namespace dravenil::session::bundle
