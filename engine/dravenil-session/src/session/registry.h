#pragma once

// The process-wide registry of open project instances. A package is open at
// most once per process: a second open of the same path gets the live instance,
// and an open of a path whose earlier instance is still closing waits (boundedly)
// for that instance to release. Another process is kept out by the package lock.

#include <filesystem>
#include <memory>
#include <mutex>
#include <variant>

#include "dravenil-core/engine_error.h"

namespace dravenil::session {
class ReleaseSignal;
class Session;
}  // namespace dravenil::session

namespace dravenil::session::registry {

struct Absent {};
struct Live {
  std::shared_ptr<Session> session;
};
struct Closing {
  std::shared_ptr<ReleaseSignal> signal;
};
using Found = std::variant<Absent, Live, Closing>;

// Paths are equal when their components are: repeated and trailing separators
// and "." components (other than a leading one) do not count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The canonical form of a path, or the path as given when that fails.
std::filesystem::path canonical(const std::filesystem::path& path);

Found find(const std::filesystem::path& path);

// Records an instance (keeping only a weak handle to the session), dropping
// every entry of the same path and every released one.
void insert(const std::filesystem::path& path, const std::shared_ptr<Session>& session,
            std::shared_ptr<ReleaseSignal> signal);

// Drops the entry of this path registered with this very signal; a newer
// instance of the same path keeps its entry.
void remove(const std::filesystem::path& path, const std::shared_ptr<ReleaseSignal>& signal);

// Serialises opening, creating and renaming closed packages in the process.
std::unique_lock<std::mutex> opening();

struct Settled {
  std::unique_lock<std::mutex> opening;
  // The live instance to re-use, if any.
  std::shared_ptr<Session> live;
};

// Prepares an open: waits out an earlier instance of the package still closing
// (up to 5 s, twice at most, without holding the opening lock) and hands back
// the held opening lock. SessionLocked when the earlier instance does not let go.
core::Result<Settled> settle(const std::filesystem::path& path);

}  // namespace dravenil::session::registry
