#include "transcript/audio_key.h"

#include "transcript/refresh_inputs.h"

namespace dravenil::session::transcript::project {

AudioKey AudioKey::of(const refresh::Inputs& inputs, std::span<const std::optional<float>> levels) {
  return AudioKey{inputs.ready(), {levels.begin(), levels.end()}, inputs.session_len, inputs.rate};
}

}  // namespace dravenil::session::transcript::project
