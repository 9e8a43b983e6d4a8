#pragma once

// The engine's one contact with whisper.cpp: the preparer that loads a ggml
// model file on the CPU, and the loaded model that recognises with the
// engine's fixed parameters (greedy, best_of 1, 4 threads, no carried
// context, token timestamps, one word per segment, the verbatim prompt for
// English, French and German) and turns segments into words.
//
// whisper.cpp and ggml log through the engine's log ("app.dravenil.whisper"),
// routed once per process when the first model is loaded.

#include "dravenil-intelligence/engine/speech_model.h"

namespace dravenil::intelligence::whisper {

class WhisperCpp final : public engine::Preparer {
 public:
  std::unique_ptr<engine::LoadedModel> load(const std::filesystem::path& model_file) override;
};

}  // namespace dravenil::intelligence::whisper
