#include "dravenil-core/transcript/alignment/alignment_profile.h"

namespace dravenil::core::transcript::alignment::profile {

Result<void> require_profile(std::string_view text) {
  if (text == aligner) return {};
  return std::unexpected(EngineError::UnknownProfile{});
}

bool is_trusted(std::string_view text) { return text == plain || text == late_3s || text == late_2s; }

std::string subtag(std::string_view locale) {
  const auto end = locale.find_first_of("-_");
  std::string out(locale.substr(0, end));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Row row(std::string_view subtag) {
  if (subtag == "fr") return {-0.05, 0.03, 0.0, 0.01};
  if (subtag == "de") return {-0.03, 0.03, 0.005, 0.005};
  if (subtag == "ar") return {0.0, 0.0, 0.0, 0.0};
  return {-0.055, 0.025, 0.01, 0.01};
}

}  // namespace dravenil::core::transcript::alignment::profile

namespace dravenil::core::transcript::alignment {

ScreenLimits ScreenLimits::of(Engine engine) {
  if (engine == Engine::whisper) return {alignment::profile::late_3s, 1.0, 3.0, 2.0, 0.005};
  return {alignment::profile::plain, 1.0, 1.0, 2.0, 0.005};
}

}  // namespace dravenil::core::transcript::alignment
