#pragma once

#include <string>
#include <string_view>

namespace dravenil::session::db::scan_read {

// The path as it may stand in a SQLite URI: every byte copied except "#", "%", "?"
// and bytes from 0x80 up, which become "%" and two upper-case hexadecimal digits.
std::string uri_path(std::string_view path_bytes);

}  // namespace dravenil::session::db::scan_read
