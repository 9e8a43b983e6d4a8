// The RF64/BW64 header check over a file holding the input. A header it lets
// through must describe sample data inside the file in a format it takes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "input_file.h"
#include "wav64_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace wav64 = dravenil::audio::wav64;
  const auto& file = dravenil::fuzz::InputFile::holding(data, size);
  const auto outcome = wav64::read_header(file.fd(), file.length());
  if (!outcome) std::abort();  // the file is in memory: reading it cannot fail
  if (const auto* refusal = std::get_if<wav64::Refusal>(&*outcome)) {
    if (refusal->code < 0 || refusal->code > 9 || wav64::refusal_message(refusal->code).empty()) std::abort();
  } else if (const auto* header = std::get_if<wav64::Wav64Header>(&*outcome)) {
    if (header->data_offset > file.length() || header->data_size > file.length() - header->data_offset ||
        header->channels < 1 || header->sample_rate == 0) {
      std::abort();
    }
  }
  return 0;
}
