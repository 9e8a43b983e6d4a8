// The whole decode of a media file holding the input, as an import reads it:
// header checks, FFmpeg's container and codec, gapless trimming, block by
// block to the end or the first error. Every sample handed out is finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dravenil-audio/packet_decoder.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = dravenil::fuzz::InputFile::holding(data, size);
  auto decoder = dravenil::audio::PacketDecoder::open(file.path());
  if (!decoder) return 0;
  if (decoder->sample_rate() == 0) std::abort();
  for (;;) {
    auto block = decoder->next_block();
    if (!block || !*block) break;
    if ((*block)->channels < 1 || (*block)->samples.size() % (*block)->channels != 0) std::abort();
    for (const float sample : (*block)->samples) {
      if (!std::isfinite(sample)) std::abort();
    }
  }
  return 0;
}
