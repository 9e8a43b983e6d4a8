#include "tiny_whisper_model.h"

#include <array>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace dravenil::intelligence::testing {

namespace {

constexpr std::uint32_t ggml_magic = 0x67676d6c;
constexpr std::int32_t n_vocab = 51865;      // multilingual
constexpr std::int32_t text_tokens = 50257;  // ids below the end-of-text token
constexpr std::int32_t n_audio_ctx = 1500;
constexpr std::int32_t n_state = 8;
constexpr std::int32_t n_head = 2;
constexpr std::int32_t n_layer = 1;
constexpr std::int32_t n_text_ctx = 448;
constexpr std::int32_t n_mels = 80;
constexpr std::int32_t n_fft = 201;
constexpr std::int32_t ftype_f16 = 1;

class Writer {
 public:
  Writer(const std::filesystem::path& path, std::uint32_t seed) : out_(path, std::ios::binary), random_(seed) {
    if (!out_) throw std::runtime_error("cannot write " + path.string());
  }

  template <class T>
  void value(T v) {
    out_.write(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void bytes(std::string_view text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }

  // One tensor: its shape (innermost first), then `fill` for every element,
  // as 16-bit floats for the weight matrices and convolution kernels (the
  // types whisper.cpp expects of a 16-bit model), else as 32-bit floats.
  template <class Fill>
  void tensor(const std::string& name, std::initializer_list<std::int32_t> shape, Fill fill) {
    const bool half = name.ends_with(".weight") && shape.size() >= 2;
    value<std::int32_t>(static_cast<std::int32_t>(shape.size()));
    value<std::int32_t>(static_cast<std::int32_t>(name.size()));
    value<std::int32_t>(half ? 1 : 0);
    std::int64_t count = 1;
    for (const std::int32_t n : shape) {
      value<std::int32_t>(n);
      count *= n;
    }
    bytes(name);
    for (std::int64_t i = 0; i < count; ++i) {
      if (half) {
        value<_Float16>(static_cast<_Float16>(fill(i)));
      } else {
        value<float>(fill(i));
      }
    }
  }
  void random_tensor(const std::string& name, std::initializer_list<std::int32_t> shape, float scale) {
    tensor(name, shape, [&](std::int64_t) { return scale * uniform_(random_); });
  }
  void constant_tensor(const std::string& name, std::initializer_list<std::int32_t> shape, float v) {
    tensor(name, shape, [&](std::int64_t) { return v; });
  }

  std::mt19937& random() { return random_; }

  bool good() const { return out_.good(); }

 private:
  std::ofstream out_;
  std::mt19937 random_;
  std::uniform_real_distribution<float> uniform_{-1.0f, 1.0f};
};

// Made-up words: a space, then two to four letters from the token's id.
std::string made_up_word(std::int32_t id) {
  std::string word = " ";
  for (std::int32_t n = id; word.size() < 5 && (word.size() < 3 || n > 0); n /= 26)
    word.push_back(static_cast<char>('a' + n % 26));
  return word;
}

// Encoder layers: random weights (their output is never read, see below).
void encoder_layer(Writer& w, const std::string& prefix) {
  const auto linear = [&](const std::string& name, std::int32_t in, std::int32_t out, bool bias) {
    w.random_tensor(prefix + name + ".weight", {in, out}, 0.3f);
    if (bias) w.random_tensor(prefix + name + ".bias", {out}, 0.1f);
  };
  w.constant_tensor(prefix + "mlp_ln.weight", {n_state}, 1.0f);
  w.constant_tensor(prefix + "mlp_ln.bias", {n_state}, 0.0f);
  linear("mlp.0", n_state, 4 * n_state, true);
  linear("mlp.2", 4 * n_state, n_state, true);
  w.constant_tensor(prefix + "attn_ln.weight", {n_state}, 1.0f);
  w.constant_tensor(prefix + "attn_ln.bias", {n_state}, 0.0f);
  linear("attn.query", n_state, n_state, true);
  linear("attn.key", n_state, n_state, false);
  linear("attn.value", n_state, n_state, true);
  linear("attn.out", n_state, n_state, true);
}

// The decoder is built by hand so that it writes a short, confident sentence
// whatever it hears: every attention weight is zero (the audio is never
// looked at), and the MLP maps the normalised embedding of the previous token
// through a cyclic shift of the eight dimensions. With token rows placed on
// the directions d_k = e_k - e_(k+4), the shift walks
//   transcribe (-d_3) -> timestamp 0.00 (d_0) -> word 1 (d_1) -> word 2 (d_2)
//   -> word 3 (d_3) -> end (-d_0)
// so each window decodes three words and stops: a handful of confident
// decoder steps, no temperature fallback. The first timestamp's row is the
// longest of the timestamps', so the opening step picks it with certainty.
constexpr std::int32_t token_eot = 50257;
constexpr std::int32_t token_transcribe = 50359;
constexpr std::int32_t token_timestamps = 50364;
constexpr std::array<std::int32_t, 3> word_tokens{1000, 2000, 3000};
constexpr float row_scale = 8.0f;
constexpr float shift_gain = 50.0f;
// Keeps the shifted values in the GELU's linear range.
constexpr float gelu_offset = 10.0f;

float direction(std::int32_t k, std::int32_t dim) {
  // d_k for k in 0..3; d_k for k in 4..7 is -d_(k-4).
  const std::int32_t base = k % 4;
  const float sign = k < 4 ? 1.0f : -1.0f;
  if (dim == base) return sign;
  if (dim == base + 4) return -sign;
  return 0.0f;
}

float token_row(std::int32_t token, std::int32_t dim) {
  if (token == token_timestamps) return 1.5f * row_scale * direction(0, dim);
  if (token > token_timestamps) return row_scale * direction(0, dim);
  if (token == token_transcribe) return row_scale * direction(7, dim);
  if (token == token_eot) return row_scale * direction(4, dim);
  for (std::size_t i = 0; i < word_tokens.size(); ++i) {
    if (token == word_tokens[i]) return row_scale * direction(static_cast<std::int32_t>(i) + 1, dim);
  }
  return 0.0f;
}

void decoder_layer(Writer& w, const std::string& prefix) {
  const auto zero_linear = [&](const std::string& name, bool bias) {
    w.constant_tensor(prefix + name + ".weight", {n_state, n_state}, 0.0f);
    if (bias) w.constant_tensor(prefix + name + ".bias", {n_state}, 0.0f);
  };
  const auto norm = [&](const std::string& name) {
    w.constant_tensor(prefix + name + ".weight", {n_state}, 1.0f);
    w.constant_tensor(prefix + name + ".bias", {n_state}, 0.0f);
  };
  norm("mlp_ln");
  // Hidden unit o < 8 computes dimension o - 1 of the input (the shift).
  w.tensor(prefix + "mlp.0.weight", {n_state, 4 * n_state}, [](std::int64_t i) {
    const std::int64_t unit = i / n_state;
    const std::int64_t in = i % n_state;
    return unit < n_state && unit == (in + 1) % n_state ? 1.0f : 0.0f;
  });
  w.tensor(prefix + "mlp.0.bias", {4 * n_state}, [](std::int64_t unit) { return unit < n_state ? gelu_offset : 0.0f; });
  w.tensor(prefix + "mlp.2.weight", {4 * n_state, n_state}, [](std::int64_t i) {
    const std::int64_t out = i / (4 * n_state);
    const std::int64_t unit = i % (4 * n_state);
    return unit == out ? shift_gain : 0.0f;
  });
  w.constant_tensor(prefix + "mlp.2.bias", {n_state}, -gelu_offset * shift_gain);
  norm("attn_ln");
  zero_linear("attn.query", true);
  zero_linear("attn.key", false);
  zero_linear("attn.value", true);
  zero_linear("attn.out", true);
  norm("cross_attn_ln");
  zero_linear("cross_attn.query", true);
  zero_linear("cross_attn.key", false);
  zero_linear("cross_attn.value", true);
  zero_linear("cross_attn.out", true);
}

}  // namespace

void write_tiny_whisper_model(const std::filesystem::path& path, std::uint32_t seed) {
  Writer w(path, seed);
  w.value<std::uint32_t>(ggml_magic);
  for (const std::int32_t v :
       {n_vocab, n_audio_ctx, n_state, n_head, n_layer, n_text_ctx, n_state, n_head, n_layer, n_mels, ftype_f16})
    w.value<std::int32_t>(v);

  w.value<std::int32_t>(n_mels);
  w.value<std::int32_t>(n_fft);
  for (std::int32_t m = 0; m < n_mels; ++m) {
    for (std::int32_t f = 0; f < n_fft; ++f) w.value<float>(f / 2 == m || f / 2 == m + 1 ? 0.5f : 0.0f);
  }

  // Text tokens only; whisper.cpp names the special tokens itself.
  w.value<std::int32_t>(text_tokens);
  for (std::int32_t id = 0; id < text_tokens; ++id) {
    std::string token = id < 256 ? std::string(1, static_cast<char>(id)) : made_up_word(id);
    w.value<std::uint32_t>(static_cast<std::uint32_t>(token.size()));
    w.bytes(token);
  }

  w.random_tensor("encoder.positional_embedding", {n_state, n_audio_ctx}, 0.1f);
  w.random_tensor("encoder.conv1.weight", {3, n_mels, n_state}, 0.1f);
  w.random_tensor("encoder.conv1.bias", {1, n_state}, 0.1f);
  w.random_tensor("encoder.conv2.weight", {3, n_state, n_state}, 0.3f);
  w.random_tensor("encoder.conv2.bias", {1, n_state}, 0.1f);
  w.constant_tensor("encoder.ln_post.weight", {n_state}, 1.0f);
  w.constant_tensor("encoder.ln_post.bias", {n_state}, 0.0f);
  for (std::int32_t i = 0; i < n_layer; ++i) encoder_layer(w, fmt::format("encoder.blocks.{}.", i));

  w.constant_tensor("decoder.positional_embedding", {n_state, n_text_ctx}, 0.0f);
  w.tensor("decoder.token_embedding.weight", {n_state, n_vocab}, [](std::int64_t i) {
    return token_row(static_cast<std::int32_t>(i / n_state), static_cast<std::int32_t>(i % n_state));
  });
  w.constant_tensor("decoder.ln.weight", {n_state}, 1.0f);
  w.constant_tensor("decoder.ln.bias", {n_state}, 0.0f);
  for (std::int32_t i = 0; i < n_layer; ++i) decoder_layer(w, fmt::format("decoder.blocks.{}.", i));
  if (!w.good()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace dravenil::intelligence::testing
