#include "dravenil-audio/transport/render_handle.h"

#include <thread>

namespace dravenil::audio {

void RenderHandle::wait_idle() const {
  while (busy.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

}  // namespace dravenil::audio
