#include "bundle/media_file_name.h"

namespace dravenil::session::bundle {

std::string media_file_name(const core::ContentHash& hash, const std::filesystem::path& source) {
  std::string name = hash.to_string();
  // The extension's bytes as stored; anything beyond ASCII letters and digits
  // (invalid UTF-8 included) drops it.
  const std::string extension = source.extension().native();
  if (extension.size() < 2) return name;
  std::string lowered;
  for (const char c : std::string_view(extension).substr(1)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return name;
    lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name + "." + lowered;
}

}  // namespace dravenil::session::bundle
