#pragma once

#include <filesystem>
#include <optional>

#include "dravenil-audio/packet_decoder.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::session {
class Core;
}

namespace dravenil::session::recording {

// For a file the decoders refused: when it is a CAF file whose content equals
// the source of a recorded track of the session, what a probe would have
// told (one channel, that track's usable frames and rate); otherwise nothing.
// The file is hashed before the core lock is taken. UnknownSession when the
// session closed; SessionCorrupt for a stored rate or length that cannot be.
core::Result<std::optional<audio::MediaShape>> duplicate_source_info(Core& core, const std::filesystem::path& path);

}  // namespace dravenil::session::recording
