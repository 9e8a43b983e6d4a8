#pragma once

// A model pack folder on its way into the store: its manifest read and
// checked, every listed path walked without following links, the listed files
// copied into a staging folder (cloned when the volume allows) and every copy
// verified by size and BLAKE3 digest. The copies, not the sources, are hashed,
// so what is verified is what will be installed. Nothing here touches the
// store's state; what was written to the staging folder before a failure stays
// there for the caller to remove.

#include "dravenil-core/engine_error.h"
#include "dravenil-intelligence/manifest/manifest.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace dravenil::intelligence::models {

enum class ImportPhase : std::uint8_t { copy, verify, prepare };

// An input/output failure, with the operating system's error number so a
// full device (ENOSPC) can be told from the rest.
struct IoFailure {
  int error_number = 0;
  std::string path;
  friend bool operator==(const IoFailure&, const IoFailure&) = default;
};

// Done, refused with a code, or an input/output failure.
using CopyOutcome = std::expected<void, std::variant<core::ModelInvalidCode, IoFailure>>;

using ImportProgress = std::function<void(ImportPhase, std::uint64_t)>;

namespace pack {

std::expected<manifest::Manifest, core::ModelInvalidCode> read_manifest(const std::filesystem::path& pack_dir);

// Every component of every listed path must be a plain directory, the last a
// regular file; a link anywhere is refused.
std::expected<void, core::ModelInvalidCode> check_components(const std::filesystem::path& pack_dir,
                                                             const manifest::Manifest& manifest);

// Reports (copy, bytes copied so far) while copying, then (verify, 0) and
// (verify, bytes verified so far) after each file.
CopyOutcome clone_and_verify(const std::filesystem::path& pack_dir, const manifest::Manifest& manifest,
                             const std::filesystem::path& staging, const ImportProgress& progress);

// The size of the regular files under a folder at any depth, ".prepared"
// files excepted; links and other entries count nothing and are not followed.
std::expected<std::uint64_t, std::error_code> dir_bytes(const std::filesystem::path& dir);

}  // namespace pack
}  // namespace dravenil::intelligence::models
