#include "dravenil-mp3/codec/encode/window_switching.h"

#include <algorithm>

#include "dravenil-mp3/codec/encode/psychoacoustic.h"

namespace dravenil::mp3::codec::encode::window_switching {

using frame::BlockType;

BlockTypes decide(bool attack0, bool attack1, bool& next_short) {
  const bool previous = next_short;
  BlockTypes types;
  if (attack0) {
    types = {previous ? BlockType::short_ : BlockType::start, BlockType::short_};
  } else if (previous) {
    types = attack1 ? BlockTypes{BlockType::short_, BlockType::short_} : BlockTypes{BlockType::stop, BlockType::normal};
  } else {
    types = attack1 ? BlockTypes{BlockType::start, BlockType::short_} : BlockTypes{};
  }
  next_short = types.granule1 == BlockType::short_;
  return types;
}

namespace {

bool granule_attack(std::span<const float> samples, std::size_t offset) {
  if (samples.size() <= offset) return false;
  const std::size_t count = std::min<std::size_t>(samples.size() - offset, 576);
  return psychoacoustic::detect_attack(samples.data() + offset, count);
}

}  // namespace

BlockTypes decide_for_frame(std::span<const float> left, std::span<const float> right, bool& next_short) {
  const bool attack0 = granule_attack(left, 0) || granule_attack(right, 0);
  const bool attack1 = granule_attack(left, 576) || granule_attack(right, 576);
  return decide(attack0, attack1, next_short);
}

}  // namespace dravenil::mp3::codec::encode::window_switching
