// The AIFF/AIFC pre-reader over a file holding the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "aiff_header.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = dravenil::fuzz::InputFile::holding(data, size);
  // The file is in memory: opening and reading it cannot fail.
  if (!dravenil::audio::aiff::read_header(file.path())) std::abort();
  return 0;
}
