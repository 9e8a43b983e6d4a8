#pragma once

// A step of an import or a cache rebuild (copying, decoding, building) runs
// contained: an exception escaping it must not end the job thread or the
// process, and becomes the step's MediaUnreadable failure instead.

#include <exception>
#include <filesystem>
#include <string_view>
#include <type_traits>

#include "dravenil-core/engine_error.h"

namespace dravenil::session::media {

// MediaUnreadable at `path` with "{label} panicked: {message}".
core::EngineError panicked(std::string_view label, const std::filesystem::path& path, std::string_view message);

// Runs `step` (which gives a core::Result); an escaping exception becomes
// panicked(label, path, its what(), or "no message").
template <class Step>
auto contain(std::string_view label, const std::filesystem::path& path, Step&& step) -> std::invoke_result_t<Step&&> {
  try {
    return std::forward<Step>(step)();
  } catch (const std::exception& fault) {
    return std::unexpected(panicked(label, path, fault.what()));
  } catch (...) {
    return std::unexpected(panicked(label, path, "no message"));
  }
}

}  // namespace dravenil::session::media
