#include "dravenil-core/log.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace dravenil::core::log {

namespace {

void write_to_stderr(const Line& line) {
  if (line.level < Level::info) return;
  const std::string out =
      fmt::format("{} [{}] {}: {}\n", line.subsystem, line.category, level_name(line.level), line.text);
  std::fwrite(out.data(), 1, out.size(), stderr);
}

// The sink is called with the mutex held: lines never interleave, and a sink
// being replaced is never running.
struct SinkSlot {
  std::mutex mutex;
  Sink sink;
};

SinkSlot& slot() {
  static SinkSlot instance;
  return instance;
}

}  // namespace

std::string_view level_name(Level level) {
  static constexpr std::array<std::string_view, 5> names{"debug", "info", "notice", "error", "fault"};
  return names[static_cast<std::size_t>(level)];
}

Sink set_sink(Sink sink) {
  SinkSlot& s = slot();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.sink, std::move(sink));
}

void write(Level level, std::string_view subsystem, std::string_view category, std::string_view text) {
  const Line line{level, subsystem, category, text};
  SinkSlot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    s.sink(line);
  } else {
    write_to_stderr(line);
  }
}

}  // namespace dravenil::core::log
