#include "dravenil-core/edit_row.h"

#include <fmt/core.h>

namespace dravenil::core {

Result<EditPayload> decode_edit_payload(EditId seq, std::string_view kind, std::string_view payload) {
  auto decoded = json::from_text<EditPayload>(payload);
  if (!decoded) {
    const auto& e = decoded.error();
    auto category = json::category_name(e.category);
    return std::unexpected(EngineError::SessionCorrupt{
        fmt::format("edits.payload of {} does not decode ({} at line {} column {})", seq.to_string(),
                    fmt::string_view(category.data(), category.size()), e.line, e.column)});
  }
  if (to_name(decoded->kind()) != kind)
    return std::unexpected(
        EngineError::SessionCorrupt{fmt::format("edits.kind of {} disagrees with its payload", seq.to_string())});
  return std::move(*decoded);
}

}  // namespace dravenil::core
