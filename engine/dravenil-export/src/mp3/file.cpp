#include "dravenil-export/mp3/file.h"

#include <filesystem>
#include <system_error>

namespace dravenil::exporting::mp3 {

Mp3File::~Mp3File() {
  if (writer_) {
    writer_->close();
    writer_.reset();
  }
  if (!temporary_path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_path_, ignored);
  }
}

}  // namespace dravenil::exporting::mp3
