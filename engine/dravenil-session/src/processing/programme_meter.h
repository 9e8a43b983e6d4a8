#pragma once

// The loudness of the edited programme as the export will have it. While the
// export preview renders the mono programme in chunks, the meter measures its
// integrated loudness and keeps the energy of every 100 ms block (the mean
// square of the 400 ms window ending there), so that the programme correction
// can rescale blocks by gains and gate them again without a second render.
//
// A stereo meter feeds the mono programme to both channels, reading as the
// stereo file will (about 3 dB above the mono reading).

#include "dravenil-core/engine_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::session::processing {

// What a finished meter leaves: one energy per completed block.
struct Blocks {
  std::vector<double> energies;
  std::uint32_t rate = 0;
  bool stereo = false;

  // BS.1770 gating over the energies: the first three (whose windows reach
  // before the start) are dropped, then the absolute gate at -70 LUFS and the
  // relative gate 10 LU below the rest, each keeping values at the threshold.
  // Absent when nothing passes.
  std::optional<double> integrated_lufs() const;
};

class BlockMeter {
 public:
  // Meter errors are "render failed: preview blocks: {name}".
  static core::Result<BlockMeter> make(std::uint32_t rate, bool stereo);

  BlockMeter(BlockMeter&&) noexcept;
  BlockMeter& operator=(BlockMeter&&) noexcept;
  ~BlockMeter();

  // Feeds mono frames in order; chunk boundaries do not change the blocks.
  core::Result<void> add(std::span<const float> samples);
  // The integrated loudness of everything fed; absent when not finite.
  core::Result<std::optional<double>> integrated() const;
  // The block energies; the meter is released.
  Blocks blocks() &&;

 private:
  struct Meter;
  struct Release {
    void operator()(Meter* meter) const;
  };
  BlockMeter(std::unique_ptr<Meter, Release> meter, std::uint32_t rate, bool stereo);

  std::unique_ptr<Meter, Release> meter_;
  std::vector<double> energies_;
  std::uint64_t block_ = 1;
  std::uint64_t filled_ = 0;
  std::uint32_t rate_ = 0;
  bool stereo_ = false;
  std::vector<float> interleaved_;
};

}  // namespace dravenil::session::processing
