// The reader of a stored edit document (the `payload` column of an edit row).
// A payload it accepts must be written back as a document that reads as the
// same payload: documents are written once and read for ever after.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dravenil-core/edit_payload.h"
#include "dravenil-core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace core = dravenil::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto payload = core::json::from_text<core::EditPayload>(text);
  if (!payload) {
    (void)payload.error().to_string();
    return 0;
  }
  const std::string written = core::json::to_text(*payload);
  const auto again = core::json::from_text<core::EditPayload>(written);
  if (!again || *again != *payload) std::abort();
  return 0;
}
