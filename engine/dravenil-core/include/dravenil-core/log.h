#pragma once

// The engine's log: one line at a time, under a subsystem named
// "app.dravenil.<area>" and a category within it.
//
// Lines go to one sink. The default sink writes lines at info and above to
// standard error, one per line ("app.dravenil.media [ffmpeg] error: text"),
// and drops debug lines. A host that keeps its own log, or a test, installs a
// sink of its own; that sink receives every line, debug included.
//
// Any thread may write; lines reach the sink one at a time. The realtime
// paths never log.

#include <cstdint>
#include <functional>
#include <string_view>

namespace dravenil::core::log {

enum class Level : std::uint8_t { debug, info, notice, error, fault };

// "debug", "info", "notice", "error", "fault".
std::string_view level_name(Level level);

struct Line {
  Level level = Level::info;
  std::string_view subsystem;
  std::string_view category;
  std::string_view text;
};

using Sink = std::function<void(const Line&)>;

// Installs `sink` (an empty one restores the default) and gives back the one
// it replaced, so that a caller can put it back.
Sink set_sink(Sink sink);

void write(Level level, std::string_view subsystem, std::string_view category, std::string_view text);

}  // namespace dravenil::core::log
