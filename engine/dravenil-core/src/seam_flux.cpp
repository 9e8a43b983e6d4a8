#include "seam_flux.h"

#include "edl/seam_flux_lists.h"

#include "dravenil-core/saturating.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace dravenil::core {

namespace {

// Below this a median rise is taken as flat: the 32-bit float epsilon.
constexpr float flat_median = 1.1920929e-7F;
// Fewer flux values than this are too little to judge a seam.
constexpr std::size_t min_flux_values = 8;

// The buffers of one call, made once and reused for every analysis frame.
// The magnitudes of the latest frames sit in a small ring of rows, one row
// of `bins` values per frame, where the rises read them.
struct Workspace {
  static constexpr std::uint64_t ring = 8;

  explicit Workspace(std::uint64_t n) : in(n), out(n / 2 + 1), bins(n / 2), rows(ring * bins) {}
  std::vector<float> in;
  std::vector<kiss_fft_cpx> out;
  std::size_t bins;
  std::vector<float> rows;
  // Flux values waiting for their rise, each the step from frame j to j + 1.
  std::vector<std::uint64_t> pending;

  float* row(std::uint64_t k) { return rows.data() + (k % ring) * bins; }

  // The rise of every pending step into `flux`, summed in bin order in
  // 32-bit floats as the measure is defined. Four sums run side by side,
  // each in its own order, so that one addition need not wait for the last.
  void rise(std::vector<float>& flux) {
    std::size_t i = 0;
    for (; i + 4 <= pending.size(); i += 4) {
      const float* from[4];
      const float* to[4];
      float sums[4] = {0.0F, 0.0F, 0.0F, 0.0F};
      for (std::size_t s = 0; s < 4; ++s) {
        from[s] = row(pending[i + s]);
        to[s] = row(pending[i + s] + 1);
      }
      for (std::size_t b = 0; b < bins; ++b) {
        for (std::size_t s = 0; s < 4; ++s) sums[s] += std::max(0.0F, to[s][b] - from[s][b]);
      }
      for (std::size_t s = 0; s < 4; ++s) flux[pending[i + s]] = sums[s];
    }
    for (; i < pending.size(); ++i) {
      const float* from = row(pending[i]);
      const float* to = row(pending[i] + 1);
      float sum = 0.0F;
      for (std::size_t b = 0; b < bins; ++b) sum += std::max(0.0F, to[b] - from[b]);
      flux[pending[i]] = sum;
    }
    pending.clear();
  }
};

float judge(const std::vector<float>& flux, std::uint64_t seam, std::uint64_t first, std::uint64_t n,
            std::uint64_t hop) {
  if (flux.size() < min_flux_values) return 0.0F;
  const std::size_t s = std::min<std::uint64_t>(sat_sub(seam - first, n / 2) / hop, flux.size() - 1);
  float peak = 0.0F;
  for (std::size_t j = s == 0 ? 0 : s - 1; j <= std::min(s + 1, flux.size() - 1); ++j) {
    if (flux[j] > peak) peak = flux[j];
  }
  const std::vector<float> baseline = edl::flux_baseline(flux, s);
  if (!baseline.empty()) {
    const float median = baseline[baseline.size() / 2];
    if (median > flat_median) return peak / median;
  }
  return peak > 0.0F ? std::numeric_limits<float>::infinity() : 0.0F;
}

}  // namespace

SeamFlux SeamFlux::make(SampleRate rate) {
  SeamFlux flux;
  std::uint64_t frame = frames_from_seconds(0.016, rate).value;
  flux.fft_length_ = std::bit_ceil(std::max<std::uint64_t>(frame, 64));
  flux.hop_ = flux.fft_length_ / 4;
  flux.span_ = frames_from_seconds(0.5, rate).value;

  const auto n = static_cast<float>(flux.fft_length_);
  flux.window_.resize(flux.fft_length_);
  for (std::uint64_t i = 0; i < flux.fft_length_; ++i) {
    flux.window_[i] = 0.5F - 0.5F * std::cos(6.2831855F * static_cast<float>(i) / n);
  }

  kiss_fftr_cfg plan = kiss_fftr_alloc(static_cast<int>(flux.fft_length_), 0, nullptr, nullptr);
  if (plan == nullptr) throw std::bad_alloc();
  flux.fft_ = std::shared_ptr<kiss_fftr_state>(plan, kiss_fftr_free);
  return flux;
}

float SeamFlux::ratio(std::span<const float> samples, std::uint64_t seam) const {
  const std::span<const float> one[] = {samples};
  return ratios(one, seam).front();
}

std::vector<float> SeamFlux::ratios(std::span<const std::span<const float>> renders, std::uint64_t seam) const {
  const std::uint64_t n = fft_length_;
  const std::uint64_t first = sat_sub(sat_sub(seam, span_), n / 2);
  Workspace work(n);

  // The magnitudes of the frame at `at` of `samples` into the row of frame k.
  auto transform = [&](std::span<const float> samples, std::uint64_t at, std::uint64_t k) {
    for (std::uint64_t i = 0; i < n; ++i) work.in[i] = samples[at + i] * window_[i];
    kiss_fftr(fft_.get(), work.in.data(), work.out.data());
    edl::bin_magnitudes(&work.out.front().r, {work.row(k), work.bins});
  };
  auto frame_count = [&](std::span<const float> samples) -> std::uint64_t {
    const std::uint64_t limit = std::min<std::uint64_t>(samples.size(), sat_add(sat_add(seam, span_), n));
    return sat_add(first, n) > limit ? 0 : (limit - first - n) / hop_ + 1;
  };

  std::vector<float> results;
  results.reserve(renders.size());
  std::vector<float> base_flux;
  std::uint64_t base_frames = 0;
  std::vector<char> same;
  for (std::size_t r = 0; r < renders.size(); ++r) {
    const std::span<const float> samples = renders[r];
    const std::uint64_t frames = frame_count(samples);
    if (frames == 0) {
      results.push_back(0.0F);
      if (r == 0) base_frames = 0;
      continue;
    }
    // Which frames this render shares with the first one; a flux value
    // between two shared frames is the first render's value.
    const bool reuse = r > 0 && frames == base_frames;
    same.assign(frames, 0);
    if (reuse) {
      for (std::uint64_t k = 0; k < frames; ++k) {
        const std::uint64_t at = first + k * hop_;
        same[k] = std::memcmp(samples.data() + at, renders[0].data() + at, n * sizeof(float)) == 0;
      }
    }
    std::vector<float> flux(frames - 1);
    for (std::uint64_t k = 0; k < frames; ++k) {
      const bool needed = !same[k] || (k > 0 && !same[k - 1]) || (k + 1 < frames && !same[k + 1]);
      if (needed) {
        // The row about to be filled may still be read by a pending step.
        if (!work.pending.empty() && k - work.pending.front() >= Workspace::ring) work.rise(flux);
        transform(samples, first + k * hop_, k);
      }
      if (k == 0) continue;
      if (same[k - 1] && same[k]) {
        flux[k - 1] = base_flux[k - 1];
      } else {
        work.pending.push_back(k - 1);
        if (work.pending.size() == 4) work.rise(flux);
      }
    }
    work.rise(flux);
    results.push_back(judge(flux, seam, first, n, hop_));
    if (r == 0) {
      base_flux = std::move(flux);
      base_frames = frames;
    }
  }
  return results;
}

}  // namespace dravenil::core
