#include "session/registry.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "dravenil-core/path_equality.h"
#include "dravenil-session/session/session.h"
#include "session/release_signal.h"

namespace dravenil::session::registry {

namespace {

struct Entry {
  std::filesystem::path path;
  std::weak_ptr<Session> session;
  std::shared_ptr<ReleaseSignal> signal;
};

std::mutex open_mutex;
std::vector<Entry> open_list;
std::mutex opening_mutex;

constexpr auto release_wait = std::chrono::seconds(5);

// Waits for the signal until the deadline; true when it was released.
bool wait_for_release(const std::shared_ptr<ReleaseSignal>& signal) {
  return signal->wait_until(std::chrono::steady_clock::now() + release_wait);
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return core::same_path(a, b); }

std::filesystem::path canonical(const std::filesystem::path& path) {
  std::error_code ec;
  auto made = std::filesystem::canonical(path, ec);
  return ec ? path : made;
}

Found find(const std::filesystem::path& path) {
  std::shared_ptr<Session> session;
  std::shared_ptr<ReleaseSignal> signal;
  {
    std::lock_guard lock(open_mutex);
    auto it = std::find_if(open_list.begin(), open_list.end(),
                           [&](const Entry& entry) { return same_path(entry.path, path); });
    if (it == open_list.end()) return Absent{};
    session = it->session.lock();
    signal = it->signal;
  }
  if (session && !session->going_away()) return Live{std::move(session)};
  session.reset();
  if (signal->released()) return Absent{};
  return Closing{std::move(signal)};
}

void insert(const std::filesystem::path& path, const std::shared_ptr<Session>& session,
            std::shared_ptr<ReleaseSignal> signal) {
  std::lock_guard lock(open_mutex);
  std::erase_if(open_list, [&](const Entry& entry) { return same_path(entry.path, path) || entry.signal->released(); });
  open_list.push_back(Entry{path, session, std::move(signal)});
}

void remove(const std::filesystem::path& path, const std::shared_ptr<ReleaseSignal>& signal) {
  std::lock_guard lock(open_mutex);
  std::erase_if(open_list, [&](const Entry& entry) { return entry.signal == signal && same_path(entry.path, path); });
}

std::unique_lock<std::mutex> opening() { return std::unique_lock(opening_mutex); }

core::Result<Settled> settle(const std::filesystem::path& path) {
  const auto key = registry::canonical(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto held = opening();
    Found found = find(key);
    if (auto* live = std::get_if<Live>(&found)) return Settled{std::move(held), std::move(live->session)};
    if (std::holds_alternative<Absent>(found)) return Settled{std::move(held), nullptr};
    // Closing: wait for the release without the opening lock, so the closing
    // instance and opens of other packages are not held up.
    held.unlock();
    const bool released = wait_for_release(std::get<Closing>(found).signal);
    if (!released || attempt == 1) break;
  }
  return std::unexpected(core::EngineError::SessionLocked{});
}

}  // namespace dravenil::session::registry
