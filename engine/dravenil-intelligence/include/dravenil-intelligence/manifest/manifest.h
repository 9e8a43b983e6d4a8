#pragma once

// A model pack's "manifest.json" and the pack's identity.
//
//     {"format": 1, "files": [{"path": "ggml-x.bin", "bytes": 123, "blake3": "<64 hex>"}, ...]}
//
// Paths are relative, "/"-separated, already in NFC, free of control
// characters, of empty, "." and ".." components, and unique. The model id is
// the BLAKE3 hash of the files' canonical list, sorted by path:
//     path bytes, 0x00, size as 8 bytes big-endian, 0x00, 32 digest bytes, 0x00
// for each file, so neither the order of the list, nor the format number, nor
// unknown keys change it.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/speech_ids.h"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace dravenil::intelligence::manifest {

inline constexpr std::size_t max_manifest_bytes = 1048576;

// Exactly as decoded.
struct RawFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::string blake3;
};
struct RawManifest {
  std::uint32_t format = 0;
  std::vector<RawFile> files;
};

struct PackFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::array<std::uint8_t, 32> digest{};
  friend bool operator==(const PackFile&, const PackFile&) = default;
};

struct Manifest {
  std::vector<PackFile> files;  // sorted by path, bytewise

  // The first failure wins: malformed JSON or format, then per file in the
  // order given a malformed digest or an invalid path, then sizes whose sum
  // passes 64 bits.
  static std::expected<Manifest, core::ModelInvalidCode> parse(std::span<const std::uint8_t> bytes);

  core::ModelId digest() const;
  std::uint64_t total_bytes() const;
};

}  // namespace dravenil::intelligence::manifest
