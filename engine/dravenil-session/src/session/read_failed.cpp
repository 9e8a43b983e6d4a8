#include <utility>

#include "session/core.h"

namespace dravenil::session {

core::EngineError Core::read_failed(const core::TrackId& track, core::EngineError error) {
  if (!error.get_if<core::EngineError::CacheUnreadable>()) return error;
  auto held = command();
  auto open = usable(held);
  if (!open) return error;
  take_offline(**open, track);
  (void)reflect_with(**open, true, false);
  return error;
}

}  // namespace dravenil::session
