#pragma once

// The one error of the studio analysis code: bad input or a refused state, a
// failure of the signal machinery (meter, FFT, helper threads), or a file-system
// failure at a path. The session turns it into its own error with its text.

#include <filesystem>
#include <string>
#include <system_error>

namespace dravenil::studio {

struct StudioError {
  enum class Kind { Input, Dsp, Io, Cancelled };

  Kind kind = Kind::Input;
  // The file concerned; empty unless kind is Io.
  std::filesystem::path path;
  std::string message;

  static StudioError input(std::string message) { return {Kind::Input, {}, std::move(message)}; }
  static StudioError dsp(std::string message) { return {Kind::Dsp, {}, std::move(message)}; }
  // The build was stopped on request; displayed as "cancelled".
  static StudioError cancelled() { return {Kind::Cancelled, {}, "cancelled"}; }
  static StudioError io(std::filesystem::path path, std::string message) {
    return {Kind::Io, std::move(path), std::move(message)};
  }

  // "invalid Studio input: {}", "Studio DSP: {}", "cancelled", or
  // "<path>: <message>".
  std::string display() const;

  friend bool operator==(const StudioError&, const StudioError&) = default;
};

namespace cache {
// The Io error for a file-system failure at `path`, with the system's text.
StudioError io(const std::filesystem::path& path, const std::error_code& error);
}  // namespace cache

}  // namespace dravenil::studio
