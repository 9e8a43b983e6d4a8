#include "db/uri_path.h"

namespace dravenil::session::db::scan_read {

std::string uri_path(std::string_view path_bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path_bytes.size());
  for (const char c : path_bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '#' || c == '%' || c == '?' || byte >= 0x80) {
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0x0f]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace dravenil::session::db::scan_read
