#include "ffmpeg_setup.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "dravenil-core/log.h"

namespace dravenil::audio::detail {

namespace {

core::log::Level engine_level(int ffmpeg_level) {
  return ffmpeg_level <= AV_LOG_FATAL ? core::log::Level::error : core::log::Level::debug;
}

// FFmpeg may build one line from several calls; the pieces are gathered per
// thread until the line ends.
void route_ffmpeg_line(void* context, int level, const char* format, va_list args) {
  // The upper bits carry FFmpeg's colour hints.
  if (level >= 0) level &= 0xff;
  if (level > AV_LOG_WARNING) return;
  thread_local std::string pending;
  if (pending.empty() && context) {
    const AVClass* owner = *static_cast<const AVClass* const*>(context);
    if (owner) {
      pending = owner->item_name ? owner->item_name(context) : owner->class_name;
      pending += ": ";
    }
  }
  char piece[1024];
  const int n = std::vsnprintf(piece, sizeof piece, format, args);
  if (n < 0) return;
  pending.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
  if (pending.empty() || pending.back() != '\n') return;
  pending.pop_back();
  core::log::write(engine_level(level), "app.dravenil.media", "ffmpeg", pending);
  pending.clear();
}

}  // namespace

void prepare_ffmpeg() {
  static const bool prepared = [] {
    av_max_alloc(ffmpeg_allocation_cap);
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(route_ffmpeg_line);
    return true;
  }();
  (void)prepared;
}

}  // namespace dravenil::audio::detail
