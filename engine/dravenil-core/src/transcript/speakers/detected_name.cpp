#include "dravenil-core/transcript/speakers/detected_name.h"

#include <charconv>
#include <cstdint>

namespace dravenil::core::transcript::speakers {

bool is_detected_name(std::string_view name) {
  constexpr std::string_view prefix = "Speaker ";
  if (!name.starts_with(prefix)) return false;
  std::string_view digits = name.substr(prefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc{} && end == digits.data() + digits.size() && value > 0;
}

}  // namespace dravenil::core::transcript::speakers
