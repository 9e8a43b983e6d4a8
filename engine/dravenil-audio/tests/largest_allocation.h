#pragma once

// The largest single heap allocation made on any thread while a piece of code
// runs, told by the address sanitizer's allocation hook. Without the sanitizer
// there is no hook, and nothing is told.

#include <cstddef>
#include <functional>
#include <optional>

namespace dravenil::audio::testing {

std::optional<std::size_t> largest_allocation_during(const std::function<void()>& run);

}  // namespace dravenil::audio::testing
