#include "dravenil-studio/studio_error.h"

namespace dravenil::studio {

std::string StudioError::display() const {
  switch (kind) {
    case Kind::Input:
      return "invalid Studio input: " + message;
    case Kind::Dsp:
      return "Studio DSP: " + message;
    case Kind::Cancelled:
      return message;
    case Kind::Io:
      break;
  }
  return path.string() + ": " + message;
}

namespace cache {
StudioError io(const std::filesystem::path& path, const std::error_code& error) {
  return StudioError::io(path, error.message());
}
}  // namespace cache

}  // namespace dravenil::studio
