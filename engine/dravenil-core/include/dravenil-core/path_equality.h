#pragma once

// When two paths name the same place as far as the engine's records care:
// their components are equal, so repeated and trailing separators and "."
// components (other than a leading one) do not count. ".." is not resolved
// and nothing is looked up on disk; equal byte strings are always equal.

#include <filesystem>

namespace dravenil::core {

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace dravenil::core
