#include "media/contain.h"

#include <fmt/core.h>

namespace dravenil::session::media {

core::EngineError panicked(std::string_view label, const std::filesystem::path& path, std::string_view message) {
  return core::EngineError::MediaUnreadable{path.string(), fmt::format("{} panicked: {}", label, message)};
}

}  // namespace dravenil::session::media
