#pragma once

// One pass of the platform's studio worker over one track: the worker pulls the
// track's source blocks, pushes the processed blocks back in order and finishes
// with a report, or declares a failure. The studio job installs the pass; the
// session's studio commands find it for the worker's calls. This is the side of
// a pass the worker sees; the studio processing supplies the pass itself.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/studio_snapshot.h"
#include "dravenil-core/units.h"

namespace dravenil::session::processing {

// A source or processed block: its place in the track's sequence and its mono
// samples.
struct Block {
  std::uint64_t index = 0;
  std::uint32_t frames = 0;
  std::vector<float> samples;
  friend bool operator==(const Block&, const Block&) = default;
};

// What the worker receives from a pull.
struct Pulled {
  // The first answer of every pass: the format of what follows.
  struct TrackStart {
    core::SampleRate rate;
    std::uint16_t channels = 1;
    core::Frames frames;
    std::uint32_t block_frames = 0;
    bool calibration = false;
    friend bool operator==(const TrackStart&, const TrackStart&) = default;
  };
  struct End {
    friend bool operator==(const End&, const End&) = default;
  };
  std::variant<TrackStart, Block, End> value;
  friend bool operator==(const Pulled&, const Pulled&) = default;
};

// The worker's completion report.
struct StudioPassReport {
  core::Frames delay_frames;
  std::string unit_version;
  std::string os_build;
  friend bool operator==(const StudioPassReport&, const StudioPassReport&) = default;
};

class Pass {
 public:
  virtual ~Pass() = default;

  // The track this pass carries.
  virtual const core::TrackId& track() const = 0;

  // Each fails with Cancelled once the job is cancelled, EngineUnavailable once the
  // worker declared a failure, and InvalidRange for a call out of protocol.
  virtual core::Result<Pulled> pull() = 0;
  virtual core::Result<void> push(Block block) = 0;
  virtual core::Result<void> finish(const StudioPassReport& report) = 0;
  virtual core::Result<void> fail(core::StudioNativeFailure failure) = 0;
};

}  // namespace dravenil::session::processing
