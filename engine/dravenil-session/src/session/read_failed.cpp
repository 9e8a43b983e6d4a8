#include <utility>

#include "session/core.h"
#include "session/open.h"

namespace dravenil::session {

core::EngineError Core::read_failed(const core::TrackId& track, core::EngineError error) {
  if (!error.is<core::EngineError::CacheUnreadable>()) return error;
  auto locked = lock();
  if (!locked || locked->open().offline) return error;
  take_offline(locked->open(), track);
  (void)reflect_with(locked->open(), true, false);
  return error;
}

}  // namespace dravenil::session
