#pragma once

// Copying one listed file of a pack: the source is opened once, checked to be
// a regular file reached without a final link, and copied from that open
// descriptor, so nothing can swap the file between the check and the copy.

#include "dravenil-audio/unique_fd.h"
#include "dravenil-intelligence/models/pack.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>

namespace dravenil::intelligence::models::copy {

using CopyProgress = std::function<void(std::uint64_t)>;

// O_RDONLY | O_NOFOLLOW | O_NONBLOCK: a link is not_regular_file, a directory
// or device not_regular_file, any other failure unreadable.
std::expected<audio::UniqueFd, core::ModelInvalidCode> open_regular(const std::filesystem::path& path);

// Clones on the same volume (FICLONE, else copy_file_range), else copies in
// blocks; reports the bytes copied.
CopyOutcome copy_listed(int source, const std::filesystem::path& destination, const CopyProgress& progress);

// Creates the destination (failing if it exists) and copies 1 MiB blocks.
CopyOutcome copy_in_blocks(int source, const std::filesystem::path& destination, const CopyProgress& progress);

}  // namespace dravenil::intelligence::models::copy
