#include "fade_choice.h"

#include "dravenil-core/edl/edl.h"
#include "dravenil-core/mix_window.h"
#include "seam_flux.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::fade {

namespace {

constexpr double half_pi = 1.5707963267948966;

float at_or_zero(const std::vector<float>& samples, std::uint64_t index) {
  return index < samples.size() ? samples[index] : 0.0F;
}

// The window played through the playlist: the kept ranges back to back, then
// the join overwritten by its crossfade centred where the two ranges meet.
std::vector<float> render(const std::vector<float>& buffer, const edl::Playlist& playlist) {
  std::vector<float> out;
  out.reserve(playlist.output_length.value);
  for (const edl::KeptRange& range : playlist.ranges) {
    const std::uint64_t a = std::min<std::uint64_t>(range.start.value, buffer.size());
    const std::uint64_t b = std::min<std::uint64_t>(range.end.value, buffer.size());
    if (a < b)
      out.insert(out.end(), buffer.begin() + static_cast<std::ptrdiff_t>(a),
                 buffer.begin() + static_cast<std::ptrdiff_t>(b));
  }
  for (const edl::Join& join : playlist.joins) {
    const std::uint64_t length = join.length.value;
    const std::uint64_t o = length / 2;
    for (std::uint64_t k = 0; k < length; ++k) {
      const std::uint64_t to = join.at.value + k;
      if (to >= out.size()) break;
      const double theta = (static_cast<double>(k) + 0.5) / static_cast<double>(length) * half_pi;
      const float x = at_or_zero(buffer, join.source_start.value - o + k);
      const float y = at_or_zero(buffer, join.source_end.value - o + k);
      out[to] = static_cast<float>(std::cos(theta) * x + std::sin(theta) * y);
    }
  }
  return out;
}

}  // namespace

Frames choose(const MixWindow& source, Frames total, const Cut& cut, std::span<const Frames> candidates,
              const SeamFlux& flux, Frames margin) {
  const Frames w0 = cut.start.saturating_sub(margin);
  const Frames w1 = std::min(total, cut.end.saturating_add(margin));
  if (cut.end > total || w1 <= w0) return cut.fade;

  const std::vector<float> buffer = source.mean_between(w0, w1);
  const Frames n = w1 - w0;
  // The candidates join the same kept ranges at the same point, so their
  // renders differ only under the crossfades and are measured together
  // (grouped by seam in case a truncated fade moved one).
  std::vector<Frames> tried;
  std::vector<std::vector<float>> renders;
  std::vector<std::uint64_t> seams;
  for (Frames candidate : candidates) {
    const edl::Playlist playlist =
        edl::Edl::make({Cut{cut.start.saturating_sub(w0), cut.end - w0, candidate}}, n).compile();
    if (playlist.joins.empty()) continue;
    const edl::Join& join = playlist.joins.front();
    tried.push_back(candidate);
    seams.push_back(join.at.value + join.length.value / 2);
    renders.push_back(render(buffer, playlist));
  }
  const std::vector<std::span<const float>> views(renders.begin(), renders.end());
  std::vector<float> ratios;
  ratios.reserve(tried.size());
  for (std::size_t i = 0; i < tried.size();) {
    std::size_t j = i + 1;
    while (j < tried.size() && seams[j] == seams[i]) ++j;
    for (float ratio : flux.ratios(std::span(views).subspan(i, j - i), seams[i])) ratios.push_back(ratio);
    i = j;
  }
  std::optional<Frames> best;
  float best_ratio = 0.0F;
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    if (!best || ratios[i] < best_ratio) {
      best = tried[i];
      best_ratio = ratios[i];
    }
  }
  return best.value_or(cut.fade);
}

}  // namespace dravenil::core::fade
