#pragma once

// A check of stored text: SQLite hands back whatever bytes a column holds.

#include <string_view>

namespace dravenil::session::db {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view bytes);

}  // namespace dravenil::session::db
