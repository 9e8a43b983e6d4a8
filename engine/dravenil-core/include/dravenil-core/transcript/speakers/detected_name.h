#pragma once

// Names that speaker detection gives the participants it creates, which a
// user's own name never replaces by accident.

#include <string_view>

namespace dravenil::core::transcript::speakers {

// "Speaker " followed by a whole number above 0 in decimal digits without a
// leading zero that fits in 64 bits; one leading plus sign is accepted
// before the digits. Case matters.
bool is_detected_name(std::string_view name);

}  // namespace dravenil::core::transcript::speakers
