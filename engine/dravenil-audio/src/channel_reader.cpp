#include "dravenil-audio/packet_decoder.h"
#include "dravenil-core/try.h"

#include <fmt/format.h>

namespace dravenil::audio {

core::Result<ChannelReader> ChannelReader::open(const std::filesystem::path& path) {
  return ChannelReader(DRAVENIL_TRY(PacketDecoder::open(path)));
}

core::Result<std::optional<std::span<const std::vector<float>>>> ChannelReader::next_block() {
  using Out = std::optional<std::span<const std::vector<float>>>;
  const std::optional<Block> next = DRAVENIL_TRY(decoder_.next_block());
  if (!next) return Out();
  const Block& block = *next;
  const std::size_t n = block.channels;
  if (per_channel_.empty()) {
    per_channel_.resize(n);
  } else if (per_channel_.size() != n) {
    return std::unexpected(core::EngineError::MediaUnreadable{
        decoder_.path().string(),
        fmt::format("the channel count changed from {} to {} within the file", per_channel_.size(), n)});
  }
  const std::size_t frames = block.frames();
  for (std::size_t c = 0; c < n; ++c) {
    std::vector<float>& channel = per_channel_[c];
    channel.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) channel[f] = block.samples[f * n + c];
  }
  return Out(std::span<const std::vector<float>>(per_channel_));
}

}  // namespace dravenil::audio
