#pragma once

// The title a project is created or renamed with, made from whatever the user
// typed: white space runs become single spaces, control and bidirectional
// embedding, override and isolate characters go, the text is composed (NFC),
// cut to 120 grapheme clusters and trimmed of invisible characters at both
// ends. Nothing when no visible character is left; the session refuses that
// as an invalid "project_title" setting.

#include <optional>
#include <string>
#include <string_view>

namespace dravenil::core::title {

inline constexpr std::size_t kMaxTitleClusters = 120;

std::optional<std::string> project_title(std::string_view typed);

}  // namespace dravenil::core::title
