#pragma once

// The recorded files of a take inside a project package:
//
//   media/recordings/<id>/source-<n>.caf    input n as it was written while recording
//   media/recordings/<id>/sealed-<n>.caf    the sealed copy of a common prefix of it
//   media/recordings/<id>/sealed-<n>.pending  a sealed copy being made
//
// A source file is never shortened, rewritten or removed: a sealed copy is a
// new file beside it, so the source stays the retained original of the prefix.
// Every path is built from the recording id and the input's ordinal, never
// from stored text, and is checked to be reached through no symbolic link.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dravenil-audio/unique_fd.h"
#include "dravenil-core/content_hash.h"
#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"

namespace dravenil::session::recording::source {

// What a recorded file holds after its header.
struct SourceInspection {
  std::uint64_t frames = 0;        // complete frames
  std::uint8_t partial_bytes = 0;  // bytes of an incomplete last frame, 0 to 3
  bool sealed = false;             // the header has the sealed form
  friend bool operator==(const SourceInspection&, const SourceInspection&) = default;
};

// A sealed copy: its path relative to media/ and the hash of the whole file.
struct Sealed {
  std::string relative;
  core::ContentHash hash;
  friend bool operator==(const Sealed&, const Sealed&) = default;
};

// `package`/media/recordings/<id>.
std::filesystem::path directory(const std::filesystem::path& package, const core::RecordingId& recording);

// "recordings/<id>/source-<n>.caf", or "sealed-<n>.caf", relative to media/.
std::string relative(const core::RecordingId& recording, std::uint32_t ordinal, bool sealed);

// The file's path under `package`/media after checking, without following
// links, that media/, media/recordings, the take folder and the file are no
// symbolic links, and that the file is a regular file; IoError at the first
// path that fails.
core::Result<std::filesystem::path> owned(const std::filesystem::path& package, const core::RecordingId& recording,
                                          std::uint32_t ordinal, bool sealed);

// Makes the take's folder (which must not exist yet) and one source file per
// input holding the open header for `rate`, each created exclusively and
// synced, and returns them open for reading and writing, positioned after the
// header, in ordinal order. `inputs` is 1 to 8 (InvalidRange otherwise). On
// failure the folder and the files made so far stay.
core::Result<std::vector<audio::UniqueFd>> create(const std::filesystem::path& package,
                                                  const core::RecordingId& recording, std::uint32_t inputs,
                                                  std::uint32_t rate);

// Reads the header and every complete frame: IoError when the file cannot be
// read (or is shorter than its header), MediaUnreadable "restricted CAF header
// or extent invalid" for a header that is not the recorded header for `rate`
// at this length, "nonfinite recorded PCM" for a NaN or infinite sample. The
// bytes of an incomplete last frame are not read.
core::Result<SourceInspection> inspect_source(const std::filesystem::path& path, std::uint32_t rate);

// The BLAKE3 digest of the whole file, header included.
core::Result<core::ContentHash> hash(const std::filesystem::path& path);

// Whether the first `frames` frames of both files hold the same bytes.
core::Result<bool> matches_original_prefix(const std::filesystem::path& original, const std::filesystem::path& repair,
                                           std::uint64_t frames);

// Makes, or verifies an existing, sealed copy of the first `frames` frames of
// input `ordinal`. A missing copy is written to the pending file, synced and
// renamed into place durably; an existing one must hold exactly that prefix of
// the source and is then reused, never overwritten.
core::Result<Sealed> repair(const std::filesystem::path& package, const core::RecordingId& recording,
                            std::uint32_t ordinal, std::uint32_t rate, std::uint64_t frames);

}  // namespace dravenil::session::recording::source
