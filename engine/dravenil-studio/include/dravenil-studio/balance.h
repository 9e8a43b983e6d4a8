#pragma once

// The balance between voices processed together: each voice gets a fixed gain
// moving its speech loudness towards the mean of all voices, bounded at ±12 dB,
// and the whole set is raised by one common offset so no voice is turned down.
// A voice without a loudness figure takes no part in the mean and gets no rule gain.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dravenil::studio::balance {

inline constexpr double kRuleBoundDb = 12.0;
inline constexpr const char* kRule = "mean speech loudness; bounded mean-rule gains plus common offset";

// One entry per input voice in every list, in input order.
struct Balance {
  std::optional<double> target_lufs;
  std::vector<std::optional<double>> loudness;
  std::vector<double> rule_gains_db;
  std::vector<double> gains_db;
  std::vector<bool> bounded;
  std::string rule = kRule;
  double offset_db = 0.0;
  // Left empty by the plan; studio processing may fill it.
  std::vector<double> extra_db;
};

Balance plan(std::span<const std::optional<double>> loudness);

}  // namespace dravenil::studio::balance
