#pragma once

// The copy of an imported file into the package: the source is streamed into
// its temporary copy in `media` while every byte feeds the content hash, so the
// file is read once. The hash runs on a thread of its own a few chunks behind,
// and the copy's device writes start while it is still being written. Another
// thread may read the copy while it is made (ArrivingFile).

#include <cstdint>
#include <filesystem>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"

namespace dravenil::audio {
class ArrivingFile;
}

namespace dravenil::session::media {

// Chunk of one read and one write.
inline constexpr std::size_t copy_chunk_bytes = 1 << 20;
// Chunks read ahead of the hashing thread at most.
inline constexpr std::size_t copy_hash_slots = 4;

// Copies `source` to `temp` (which must not exist: a stale copy fails the call
// and is removed, so the next attempt can succeed) and gives the content hash.
// The copy is synced before the call returns and stays for the caller.
//
// The control's cancel flag is read after each chunk: an empty source always
// completes. Failures: IoError for the source or the temporary path,
// InsufficientDiskSpace (`needed`, 0) when the volume is full, Cancelled.
// After any failure no temporary copy remains.
//
// With `arriving`, the copy tells it how far the temporary copy has come: begun
// once it exists, every chunk written, complete once all bytes are written
// (before the sync). It is not told of failures: the caller abandons it.
core::Result<core::ContentHash> copy_hashing(const std::filesystem::path& temp, const std::filesystem::path& source,
                                             const audio::BuildControl& control, std::uint64_t needed,
                                             audio::ArrivingFile* arriving = nullptr);

}  // namespace dravenil::session::media
