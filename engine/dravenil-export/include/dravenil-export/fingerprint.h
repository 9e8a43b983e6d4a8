#pragma once

// What an export request asked for. Its equality decides whether a repeated
// request id names the same request: same case and every field equal, floats
// compared by their 32-bit patterns (so 0.0 and -0.0 differ and a NaN equals
// the identical NaN), paths by their components (core::same_path). Every case
// carries the session id, so an id reused against another session never
// matches. The MP3 case comes with the MP3 export job.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "dravenil-core/channels.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/uuid.h"

namespace dravenil::exporting {

// The mix (two channels) or one track's stem (one channel).
struct RenderScope {
  std::optional<core::TrackId> track;
  static RenderScope mix() { return {}; }
  static RenderScope of(const core::TrackId& id) { return {id}; }
  friend bool operator==(const RenderScope&, const RenderScope&) = default;
};

// The WAV sample format: 16 and 24-bit signed integers, or 32-bit IEEE floats.
enum class BitDepth : std::uint8_t { int16, int24, float32 };

struct Fingerprint {
  struct Wav {
    std::filesystem::path destination;
    core::Uuid session;
    RenderScope scope;
    BitDepth depth = BitDepth::int16;
  };
  struct Measure {
    core::Uuid session;
    core::Channels channels = core::Channels::stereo;
  };
  struct Stream {
    core::Uuid session;
  };
  struct Report {
    std::filesystem::path file;
    core::Uuid session;
  };
  struct Timeline {
    core::Uuid session;
  };

  std::variant<Wav, Measure, Stream, Report, Timeline> value;

  friend bool operator==(const Fingerprint& a, const Fingerprint& b);
};

}  // namespace dravenil::exporting
