#pragma once

// A failure of the studio's own work on processed caches: either the file system
// refused something at a path, or the processing failed with a text of its own.
// It becomes the engine's error only where a command reports it (store::dsp).

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "dravenil-studio/studio_error.h"

namespace dravenil::session::processing {

struct StudioError {
  // Set when the file system failed at this path; `text` is then its reason.
  std::optional<std::filesystem::path> path;
  std::string text;

  static StudioError io(const std::filesystem::path& path, const std::error_code& error) {
    return StudioError{path, error.message()};
  }
  static StudioError other(std::string text) { return StudioError{std::nullopt, std::move(text)}; }
  // An error of the studio analysis code: its file failure, or its display text.
  static StudioError from(const dravenil::studio::StudioError& error) {
    if (error.kind == dravenil::studio::StudioError::Kind::Io) return StudioError{error.path, error.message};
    return other(error.display());
  }

  friend bool operator==(const StudioError&, const StudioError&) = default;
};

}  // namespace dravenil::session::processing
