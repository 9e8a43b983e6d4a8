// The engine's strict JSON parser over arbitrary text. What it accepts must
// be written back by the engine's writer as text that parses to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dravenil-core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = dravenil::core::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = json::parse(text);
  if (!parsed) {
    // The message with its position is what a store reports; building it must hold too.
    (void)parsed.error().to_string();
    return 0;
  }
  const std::string written = json::dump(parsed->value());
  const auto again = json::parse(written);
  if (!again || again->value() != parsed->value()) std::abort();
  return 0;
}
