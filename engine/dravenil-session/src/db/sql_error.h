#pragma once

#include <string>

namespace dravenil::session::db {

// A failure of the SQLite layer, kept apart from EngineError: the row writers and
// migration steps hand it back unchanged and their callers decide what it becomes.
struct SqlError {
  int code = 0;         // SQLite's extended result code; 0 for a failure of our own layer
  std::string message;  // SQLite's message text, or our own for a conversion failure

  // SQLite's primary result code (the low byte of the extended code).
  int primary() const { return code & 0xff; }

  // A stored value that the reading code could not convert (for example a text
  // column that should hold a UUID). `column` counts from 1 as SQL parameters do.
  static SqlError conversion(int column, const std::string& detail);
};

}  // namespace dravenil::session::db
