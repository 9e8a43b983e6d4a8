#pragma once

// FFmpeg's process-wide settings, made once before the first media file is
// opened:
//  - its log lines go to the engine's log (subsystem "app.dravenil.media",
//    category "ffmpeg") instead of the host's standard error. Its errors and
//    warnings are logged at debug: they describe damaged content, which the
//    decoder already reports through its own errors or replaces by silence.
//    Its fatal lines are logged as errors; chatter below warnings is dropped.
//  - no single allocation it makes may exceed `ffmpeg_allocation_cap`, so a
//    forged size field (a 2 GB tag in a 500-byte file) fails at once instead of
//    allocating, and zero-filling, what it claims.

#include <cstddef>

namespace dravenil::audio::detail {

// A day of 48 kHz AAC in an MP4 needs a sample index of about 100 MB, the
// largest single block a genuine audio file asks for; forged sizes ask for
// gigabytes.
inline constexpr std::size_t ffmpeg_allocation_cap = std::size_t{256} << 20;

// Safe to call from any thread, any number of times.
void prepare_ffmpeg();

}  // namespace dravenil::audio::detail
