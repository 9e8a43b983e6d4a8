#pragma once

// Changing a project that no session has open, without opening one: under the
// process's opening lock (held by the caller for the whole change), a package
// that an instance of this process has open or is still closing is refused
// with SessionLocked; then its session.sqlite must exist (IoError), its package
// lock is taken (SessionLocked while another process has it open), and the
// database is opened read-only and made writable, which migrates an older
// schema. `change` runs on that database; the database is closed and the lock
// released afterwards whatever happened. The result is the change's error,
// else the close's.

#include <filesystem>
#include <functional>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::db {
class Database;
}

namespace dravenil::session::closed_package {

// Whether the caller waits (up to 5 s, like an open) for an instance of this
// process that is still closing the package, or refuses it at once.
enum class Closing { wait, refuse };

using Change = std::function<core::Result<void>(db::Database&)>;

core::Result<void> change(const std::filesystem::path& package, Closing closing, const Change& body);

}  // namespace dravenil::session::closed_package
