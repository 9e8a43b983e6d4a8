// The engine's whisper recognition (LoadedModel::transcribe: parameters,
// hooks, segment reading and word splitting) and the whole whisper job (slot
// turn, reads in ten-second pieces, conversion to 16 kHz, recognition, echo
// and track filtering, the hand-over of the words) against a bare whisper_full
// on the same model, state kind and audio. Prints the median time of each and
// the overhead in per cent (to stay under 5 %). The job runs with its model
// resident, as every job after the first on the same model does: the next
// job's ticket is queued before each run ends.
//
// DRAVENIL_BENCH_MODEL names a ggml model file; without it the tests' tiny
// model is written to a temporary folder. DRAVENIL_BENCH_SECONDS sets the
// audio length (default 20 s of noise), DRAVENIL_BENCH_RUNS the runs (9).

#include "dravenil-intelligence/job/job_port.h"
#include "dravenil-intelligence/job/whisper_job.h"
#include "dravenil-intelligence/models/models.h"
#include "dravenil-intelligence/slot/slot.h"
#include "dravenil-intelligence/whisper/whisper_cpp.h"
#include "tiny_whisper_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <whisper.h>

namespace {

using namespace dravenil::intelligence;
using Clock = std::chrono::steady_clock;

long env_or(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtol(text, nullptr, 10) : fallback;
}

void quiet(ggml_log_level, const char*, void*) {}

// The same parameters the engine sets, without its hooks doing anything.
int bare_recognition(whisper_context* context, whisper_state* state, const std::vector<float>& samples) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  params.language = "en";
  params.initial_prompt =
      "Verbatim transcript, with every um, uh, repeated word and false start kept. Um, I- I think, uh, we- we "
      "should, like, you know, go.";
  params.n_threads = 4;
  params.no_context = true;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.token_timestamps = true;
  params.max_len = 1;
  params.split_on_word = true;
  const int status = whisper_full_with_state(context, state, params, samples.data(), static_cast<int>(samples.size()));
  int words = 0;
  for (int i = 0; i < whisper_full_n_segments_from_state(state); ++i) {
    if (whisper_full_get_segment_text_from_state(state, i)) ++words;
  }
  return status == 0 ? words : -1;
}

// A session of one 16 kHz track held in memory; the words are counted, not stored.
class MemoryPort final : public job::JobPort {
 public:
  explicit MemoryPort(const std::vector<float>& samples) : samples_(samples) {}
  bool is_cancelled() const override { return false; }
  dravenil::core::Result<void> mark_running() override { return {}; }
  dravenil::core::Result<void> progress(float) override { return {}; }
  dravenil::core::Result<void> fail(const dravenil::core::TranscriptionFailure&) override {
    failed = true;
    return {};
  }
  dravenil::core::Result<std::vector<float>> read(std::uint64_t start, std::uint64_t count) override {
    std::vector<float> out(count, 0.0f);
    for (std::uint64_t i = 0; i < count && start + i < samples_.size(); ++i) out[i] = samples_[start + i];
    return out;
  }
  dravenil::core::Result<void> store_retaining(const std::string&,
                                               const std::vector<dravenil::core::transcript::words::EngineWord>& words,
                                               const std::vector<bool>&) override {
    stored = words.size();
    return {};
  }
  bool failed = false;
  std::size_t stored = 0;

 private:
  const std::vector<float>& samples_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  whisper_log_set(quiet, nullptr);
  ggml_log_set(quiet, nullptr);
  std::filesystem::path model_path;
  if (const char* given = std::getenv("DRAVENIL_BENCH_MODEL")) {
    model_path = given;
  } else {
    model_path = std::filesystem::temp_directory_path() / "dravenil-bench-tiny-whisper.bin";
    testing::write_tiny_whisper_model(model_path);
  }
  const long seconds = env_or("DRAVENIL_BENCH_SECONDS", 20);
  const long runs = std::max(1L, env_or("DRAVENIL_BENCH_RUNS", 9));
  std::vector<float> samples(static_cast<std::size_t>(seconds) * 16000);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  for (float& s : samples) s = noise(random);

  auto engine_model = whisper::WhisperCpp{}.load(model_path);
  whisper_context_params context_params = whisper_context_default_params();
  context_params.use_gpu = false;
  context_params.flash_attn = false;
  whisper_context* context = whisper_init_from_file_with_params_no_state(model_path.c_str(), context_params);
  whisper_state* state = context ? whisper_init_state(context) : nullptr;
  if (!engine_model || !state) {
    std::fprintf(stderr, "cannot load %s\n", model_path.c_str());
    return 1;
  }

  // The model store the job runs on: the same model file, under a model id.
  const auto root = std::filesystem::temp_directory_path() / "dravenil-bench-models";
  const std::string hex(64, 'b');
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / hex);
  std::filesystem::copy_file(model_path, root / hex / "model.bin");
  auto store = models::Models::open_with(
      root, models::Dependencies{
                {}, std::make_shared<whisper::WhisperCpp>(), std::make_shared<slot::lease::MonotonicClock>()});
  if (!store) {
    std::fprintf(stderr, "cannot open the model store\n");
    return 1;
  }
  const models::KnownModel known{"bench", "bench/1", "model.bin", *dravenil::core::ModelId::from_hex(hex)};
  const auto use = (*store)->hold(known);
  const job::WhisperJobRequest request{"en-US", dravenil::core::JobId::make(),
                                       job::TrackFacts{{}, samples.size(), 16000}};
  auto port = std::make_shared<MemoryPort>(samples);
  std::optional<slot::Ticket> next((*store)->slot()->enqueue(slot::Purpose::job(known.id)));
  // The first job loads the model; it is not measured.
  {
    auto ticket = std::move(next);
    next.emplace((*store)->slot()->enqueue(slot::Purpose::job(known.id)));
    job::run(port, std::move(*ticket), request, use);
  }

  std::vector<double> engine_times;
  std::vector<double> bare_times;
  std::vector<double> job_times;
  for (long run = 0; run < runs; ++run) {
    {
      auto ticket = std::move(next);
      next.emplace((*store)->slot()->enqueue(slot::Purpose::job(known.id)));
      const auto start = Clock::now();
      job::run(port, std::move(*ticket), request, use);
      job_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (port->failed) {
        std::fprintf(stderr, "the job failed\n");
        return 1;
      }
    }
    auto start = Clock::now();
    const auto words =
        engine_model->transcribe(engine::DecodeRequest{samples, "en", [](std::int32_t) {}, [] { return false; }});
    engine_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    const int bare_words = bare_recognition(context, state, samples);
    bare_times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (!words || bare_words < 0) {
      std::fprintf(stderr, "recognition failed\n");
      return 1;
    }
  }
  next.reset();
  whisper_free_state(state);
  whisper_free(context);
  std::filesystem::remove_all(root);

  const double engine_s = median(engine_times);
  const double bare_s = median(bare_times);
  std::printf("audio %ld s, %ld runs\n", seconds, runs);
  std::printf("engine transcribe   %.4f s (median)\n", engine_s);
  std::printf("bare whisper_full   %.4f s (median)\n", bare_s);
  const double job_s = median(job_times);
  std::printf("whole whisper job   %.4f s (median, %zu words stored)\n", job_s, port->stored);
  std::printf("engine overhead     %+.2f %%\n", 100.0 * (engine_s - bare_s) / bare_s);
  std::printf("job overhead        %+.2f %%\n", 100.0 * (job_s - bare_s) / bare_s);
  return 0;
}
