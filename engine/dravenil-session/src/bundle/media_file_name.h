#pragma once

#include <filesystem>
#include <string>

#include "dravenil-core/content_hash.h"

namespace dravenil::session::bundle {

// The name of an imported media file inside `media`: the content hash as 64
// lower-case hexadecimal digits, then "." and the source's extension in ASCII
// lower case when that extension is made only of ASCII letters and digits;
// otherwise the hash alone. Never leaves the folder, whatever the source.
std::string media_file_name(const core::ContentHash& hash, const std::filesystem::path& source);

}  // namespace dravenil::session::bundle
