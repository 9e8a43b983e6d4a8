#pragma once

// A whisper.cpp model small enough to write in a test: the full multilingual
// vocabulary size (so language and special tokens sit where whisper.cpp
// expects them) but one encoder and one decoder layer of width 8. The encoder
// has random weights; the decoder is set by hand to write three made-up words
// per 30-second window and stop, whatever the audio, so a recognition is
// quick and always yields words. The vocabulary holds every single byte (" "
// among them, which the decoder looks up) and then made-up words that start
// with a space.

#include <cstdint>
#include <filesystem>

namespace dravenil::intelligence::testing {

// Writes the model (ggml format, 16-bit weights) to `path`; the same seed
// writes the same bytes.
void write_tiny_whisper_model(const std::filesystem::path& path, std::uint32_t seed = 1);

}  // namespace dravenil::intelligence::testing
