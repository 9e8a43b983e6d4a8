#pragma once

// The two faces of a speech model that the model store and the whisper job
// use: a preparer that loads a model file, and a loaded model that recognises
// 16 kHz mono audio. The whisper.cpp implementation is whisper/whisper_cpp.h;
// tests and benchmarks may give others.

#include "dravenil-core/transcript/words/engine_words.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dravenil::intelligence::engine {

struct DecodeRequest {
  std::span<const float> samples;              // mono, 16000 Hz
  std::string language;                        // a whisper language code
  std::function<void(std::int32_t)> progress;  // percent
  std::function<bool()> abort;                 // true stops the recognition
};

// Why a recognition failed: the code whisper.cpp returned, or none for a
// failure before or outside that call.
struct DecodeFailed {
  std::optional<std::int64_t> code;
  friend bool operator==(const DecodeFailed&, const DecodeFailed&) = default;
};

// Used by one recognition at a time (the model slot sees to it).
class LoadedModel {
 public:
  virtual ~LoadedModel() = default;
  virtual std::expected<std::vector<core::transcript::words::EngineWord>, DecodeFailed> transcribe(
      DecodeRequest request) = 0;
};

class Preparer {
 public:
  virtual ~Preparer() = default;
  // Nothing when the model cannot be used; the caller says what that means.
  virtual std::unique_ptr<LoadedModel> load(const std::filesystem::path& model_file) = 0;
};

}  // namespace dravenil::intelligence::engine
