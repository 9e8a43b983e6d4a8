#include "dravenil-audio/packet_decoder.h"
#include "dravenil-core/try.h"

namespace dravenil::audio {

core::Result<MonoDecoder> MonoDecoder::open(const std::filesystem::path& path, const ArrivingFile* arriving) {
  return MonoDecoder(DRAVENIL_TRY(PacketDecoder::open(path, arriving)));
}

core::Result<std::optional<std::span<const float>>> MonoDecoder::next_block() {
  const std::optional<Block> next = DRAVENIL_TRY(decoder_.next_block());
  if (!next) return std::optional<std::span<const float>>();
  const Block& block = *next;
  const std::size_t n = block.channels;
  const std::size_t frames = block.frames();
  mono_.resize(frames);
  if (n == 1) {
    std::copy(block.samples.begin(), block.samples.begin() + static_cast<std::ptrdiff_t>(frames), mono_.begin());
  } else {
    // Every channel weighs the same; the sum starts from −0.0 so that a frame
    // of negative zeros stays −0.0.
    const float divisor = static_cast<float>(n);
    for (std::size_t f = 0; f < frames; ++f) {
      float sum = -0.0f;
      const float* frame = block.samples.data() + f * n;
      for (std::size_t c = 0; c < n; ++c) sum += frame[c];
      mono_[f] = sum / divisor;
    }
  }
  return std::optional<std::span<const float>>(std::span<const float>(mono_));
}

}  // namespace dravenil::audio
