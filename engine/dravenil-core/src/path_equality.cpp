#include "dravenil-core/path_equality.h"

#include <string>
#include <vector>

namespace dravenil::core {

namespace {

std::vector<std::string> path_components(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    std::string text = part.string();
    if (text.empty()) continue;
    if (text == "." && !parts.empty()) continue;
    parts.push_back(std::move(text));
  }
  return parts;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native() || path_components(a) == path_components(b);
}

}  // namespace dravenil::core
