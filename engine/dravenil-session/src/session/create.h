#pragma once

// The core of a new project package, made inside a package folder that
// Bundle::create has just laid out: the package lock taken, a new session id,
// session.sqlite created at the current schema with the project row, the
// folder flushed, and the defaults the new database holds read back into an
// Open with an empty history, no tracks and nothing else. No projection,
// recovery or job runs: the project is empty.

#include <filesystem>
#include <memory>
#include <string_view>

#include "dravenil-core/engine_error.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::create {

core::Result<std::shared_ptr<Core>> populate(const std::filesystem::path& package, std::string_view title,
                                             bool ubiquitous);

}  // namespace dravenil::session::create
