#include "dravenil-core/seam_flux.h"

#include "dravenil-core/seam_flux_lists.h"

#include "dravenil-core/saturating.h"

#include <kiss_fft.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <new>

namespace dravenil::core {

namespace {

// Below this a median rise is taken as flat: the 32-bit float epsilon.
constexpr float flat_median = 1.1920929e-7F;
// Fewer flux values than this are too little to judge a seam.
constexpr std::size_t min_flux_values = 8;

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

    kiss_fft_cfg plan = kiss_fft_alloc(static_cast<int>(flux.fft_length_), 0, nullptr, nullptr);
    if (plan == nullptr) throw std::bad_alloc();
    flux.fft_ = std::shared_ptr<kiss_fft_state>(plan, kiss_fft_free);
    return flux;
}

float SeamFlux::ratio(std::span<const float> samples, std::uint64_t seam) const {
    const std::uint64_t n = fft_length_;
    const std::uint64_t first = sat_sub(sat_sub(seam, span_), n / 2);
    const std::uint64_t limit = std::min<std::uint64_t>(samples.size(), sat_add(sat_add(seam, span_), n));
    if (sat_add(first, n) > limit) return 0.0F;

    std::vector<kiss_fft_cpx> in(n);
    std::vector<kiss_fft_cpx> out(n);
    std::vector<std::complex<float>> spectrum(n);
    std::vector<float> previous;
    std::vector<float> flux;
    for (std::uint64_t at = first; at + n <= limit; at += hop_) {
        for (std::uint64_t i = 0; i < n; ++i) in[i] = {samples[at + i] * window_[i], 0.0F};
        kiss_fft(fft_.get(), in.data(), out.data());
        for (std::uint64_t i = 0; i < n; ++i) spectrum[i] = {out[i].r, out[i].i};
        std::vector<float> magnitudes = spectrum_magnitudes(spectrum, n);
        if (!previous.empty()) {
            float rise = 0.0F;
            for (std::size_t b = 0; b < magnitudes.size(); ++b) {
                rise += std::max(0.0F, magnitudes[b] - previous[b]);
            }
            flux.push_back(rise);
        }
        previous = std::move(magnitudes);
    }
    if (flux.size() < min_flux_values) return 0.0F;

    const std::size_t s =
        std::min<std::uint64_t>(sat_sub(seam - first, n / 2) / hop_, flux.size() - 1);
    float peak = 0.0F;
    for (std::size_t j = s == 0 ? 0 : s - 1; j <= std::min(s + 1, flux.size() - 1); ++j) {
        if (flux[j] > peak) peak = flux[j];
    }
    const std::vector<float> baseline = flux_baseline(flux, s);
    if (!baseline.empty()) {
        const float median = baseline[baseline.size() / 2];
        if (median > flat_median) return peak / median;
    }
    return peak > 0.0F ? std::numeric_limits<float>::infinity() : 0.0F;
}

}  // namespace dravenil::core
