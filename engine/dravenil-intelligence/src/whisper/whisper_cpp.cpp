#include "dravenil-intelligence/whisper/whisper_cpp.h"

#include "dravenil-core/log.h"
#include "dravenil-intelligence/prompt/verbatim_prompt.h"
#include "dravenil-intelligence/words/segment_words.h"

#include <cstdint>
#include <mutex>
#include <string>

#include <unicode/utf8.h>
#include <whisper.h>

namespace dravenil::intelligence::whisper {

namespace {

using core::transcript::words::EngineWord;
using engine::DecodeFailed;
using engine::DecodeRequest;

constexpr int recognition_threads = 4;
constexpr std::size_t dtw_memory_bytes = 134217728;

void route_log_line(ggml_log_level level, const char* text, void*) {
  std::string_view line = text ? text : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) return;
  core::log::Level ours = core::log::Level::debug;
  switch (level) {
    case GGML_LOG_LEVEL_INFO:
      ours = core::log::Level::info;
      break;
    case GGML_LOG_LEVEL_WARN:
      ours = core::log::Level::notice;
      break;
    case GGML_LOG_LEVEL_ERROR:
      ours = core::log::Level::error;
      break;
    default:
      break;
  }
  // Info lines describe every model load at length; they are detail here.
  if (ours == core::log::Level::info) ours = core::log::Level::debug;
  core::log::write(ours, "app.dravenil.whisper", "whisper.cpp", line);
}

void route_logs_once() {
  static std::once_flag routed;
  std::call_once(routed, [] {
    whisper_log_set(route_log_line, nullptr);
    ggml_log_set(route_log_line, nullptr);
  });
}

bool valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  if (static_cast<std::size_t>(length) != text.size()) return false;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string with_replacements(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  std::string out;
  out.reserve(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t from = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(i - from)));
    }
  }
  return out;
}

struct ContextFree {
  void operator()(whisper_context* context) const { whisper_free(context); }
};
struct StateFree {
  void operator()(whisper_state* state) const { whisper_free_state(state); }
};

// The hooks whisper.cpp calls from inside the recognition.
struct Hooks {
  DecodeRequest* request = nullptr;
};

void progress_hook(whisper_context*, whisper_state*, int percent, void* data) {
  auto* hooks = static_cast<Hooks*>(data);
  if (hooks->request->progress) hooks->request->progress(percent);
}

bool abort_hook(void* data) {
  auto* hooks = static_cast<Hooks*>(data);
  return hooks->request->abort && hooks->request->abort();
}

class Loaded final : public engine::LoadedModel {
 public:
  Loaded(std::shared_ptr<whisper_context> context, std::unique_ptr<whisper_state, StateFree> state)
      : context_(std::move(context)), state_(std::move(state)) {}

  std::expected<std::vector<EngineWord>, DecodeFailed> transcribe(DecodeRequest request) override;

 private:
  // The state is declared last so it is freed before the context it was made for.
  std::shared_ptr<whisper_context> context_;
  std::unique_ptr<whisper_state, StateFree> state_;
};

std::expected<std::vector<EngineWord>, DecodeFailed> Loaded::transcribe(DecodeRequest request) {
  if (whisper_lang_id(request.language.c_str()) == -1) return std::unexpected(DecodeFailed{});
  Hooks hooks{&request};
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.strategy = WHISPER_SAMPLING_GREEDY;
  params.greedy.best_of = 1;
  params.language = request.language.c_str();
  const std::optional<std::string_view> prompt = prompt::verbatim_prompt(request.language);
  const std::string prompt_text = prompt ? std::string(*prompt) : std::string();
  if (prompt) params.initial_prompt = prompt_text.c_str();
  params.n_threads = recognition_threads;
  params.translate = false;
  params.no_context = true;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.token_timestamps = true;
  params.max_len = 1;
  params.split_on_word = true;
  params.progress_callback = progress_hook;
  params.progress_callback_user_data = &hooks;
  params.abort_callback = abort_hook;
  params.abort_callback_user_data = &hooks;

  if (request.samples.empty()) return std::unexpected(DecodeFailed{});
  const auto count = static_cast<int>(std::min<std::size_t>(request.samples.size(), INT32_MAX));
  const int status = whisper_full_with_state(context_.get(), state_.get(), params, request.samples.data(), count);
  if (status != 0) return std::unexpected(DecodeFailed{status});

  const int n = whisper_full_n_segments_from_state(state_.get());
  std::vector<words::Segment> segments;
  segments.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    const int tokens = whisper_full_n_tokens_from_state(state_.get(), i);
    double sum = 0.0;
    for (int k = 0; k < tokens; ++k)
      sum += static_cast<double>(whisper_full_get_token_p_from_state(state_.get(), i, k));
    const char* text = whisper_full_get_segment_text_from_state(state_.get(), i);
    if (!text) return std::unexpected(DecodeFailed{});
    words::Segment segment;
    segment.text = with_replacements(text);
    if (tokens >= 1) segment.probability = static_cast<float>(sum / static_cast<double>(tokens));
    segment.start = static_cast<double>(whisper_full_get_segment_t0_from_state(state_.get(), i)) / 100.0;
    segment.end = static_cast<double>(whisper_full_get_segment_t1_from_state(state_.get(), i)) / 100.0;
    segments.push_back(std::move(segment));
  }
  return words::segment_words(segments);
}

}  // namespace

// This platform has no Core ML: the encoder runs in ggml on the CPU, so a
// model needs no encoder folder beside it (one that is there is left unused),
// and the GPU stays off.
std::unique_ptr<engine::LoadedModel> WhisperCpp::load(const std::filesystem::path& model_file) {
  const std::string path = model_file.string();
  if (!valid_utf8(path)) return nullptr;
  route_logs_once();
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = false;
  params.flash_attn = false;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  params.dtw_aheads_preset = WHISPER_AHEADS_NONE;
  params.dtw_n_top = -1;
  params.dtw_aheads = whisper_aheads{0, nullptr};
  params.dtw_mem_size = dtw_memory_bytes;
  whisper_context* made = whisper_init_from_file_with_params_no_state(path.c_str(), params);
  if (!made) return nullptr;
  std::shared_ptr<whisper_context> context(made, ContextFree{});
  std::unique_ptr<whisper_state, StateFree> state(whisper_init_state(context.get()));
  if (!state) return nullptr;
  return std::make_unique<Loaded>(std::move(context), std::move(state));
}

}  // namespace dravenil::intelligence::whisper
