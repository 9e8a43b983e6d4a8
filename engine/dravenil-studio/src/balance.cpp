#include "dravenil-studio/balance.h"

#include <algorithm>
#include <cmath>

namespace dravenil::studio::balance {

Balance plan(std::span<const std::optional<double>> loudness) {
  Balance out;
  out.loudness.assign(loudness.begin(), loudness.end());
  double sum = 0.0;
  std::size_t present = 0;
  for (const auto& figure : loudness) {
    if (!figure) continue;
    sum += *figure;
    ++present;
  }
  if (present > 0) out.target_lufs = sum / static_cast<double>(present);

  double lowest = 0.0;
  for (const auto& figure : loudness) {
    double gain = 0.0;
    bool bounded = false;
    if (out.target_lufs && figure) {
      const double difference = *out.target_lufs - *figure;
      gain = std::clamp(difference, -kRuleBoundDb, kRuleBoundDb);
      bounded = std::abs(difference) > kRuleBoundDb;
    }
    out.rule_gains_db.push_back(gain);
    out.bounded.push_back(bounded);
    if (!std::isnan(gain)) lowest = std::min(lowest, gain);
  }
  out.offset_db = -lowest;
  for (const double gain : out.rule_gains_db) out.gains_db.push_back(gain - lowest);
  return out;
}

}  // namespace dravenil::studio::balance
