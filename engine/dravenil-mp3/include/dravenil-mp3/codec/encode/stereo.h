#pragma once

// Mid/side coding of joint-stereo frames: the per-frame decision, the mid and
// side signals for the psychoacoustic model, and the spectral rotation.

#include <span>
#include <vector>

namespace dravenil::mp3::codec::encode::stereo {

// True when the frame is coded as mid/side: identical channels, or a side
// energy below half the mid energy.
bool use_mid_side(std::span<const float> left, std::span<const float> right);

// Fills mid and side (resized to the shorter input) with (l ± r)·√½.
void mid_side_into(std::span<const float> left, std::span<const float> right, std::vector<float>& mid,
                   std::vector<float>& side);

// Replaces two spectra line by line with (x0 + x1)·√½ and (x0 − x1)·√½.
void mid_side_spectra(std::span<float, 576> first, std::span<float, 576> second);

}  // namespace dravenil::mp3::codec::encode::stereo
