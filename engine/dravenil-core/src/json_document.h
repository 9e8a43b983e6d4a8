#pragma once

// What a parsed document keeps beside its value: where each value ends in the
// text, so that a reading error can say where reading stopped. Private to the
// JSON layer.

#include "dravenil-core/json.h"

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dravenil::core::json::detail {

struct DocumentData {
  Value root;
  // Byte offset of the last byte of each value, in document (pre-)order.
  std::vector<std::size_t> ends;
  // Byte offset of the first byte of each line.
  std::vector<std::size_t> line_starts;

  // 1-based line and column of the byte at `offset`.
  std::pair<std::size_t, std::size_t> line_column(std::size_t offset) const;

  // The end offset and member path of `target`, a value of this document.
  bool locate(const Value* target, std::size_t& end, std::string& path) const;
};

}  // namespace dravenil::core::json::detail
