#include "bundle/io_error.h"

namespace dravenil::session::bundle {

core::EngineError io_error(const std::filesystem::path& path, const std::error_code& error) {
  return core::EngineError::IoError{path.string(), error.message()};
}

}  // namespace dravenil::session::bundle
