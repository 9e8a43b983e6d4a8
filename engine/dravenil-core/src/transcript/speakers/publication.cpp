#include "dravenil-core/transcript/speakers/publication.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "dravenil-core/transcript/speakers/speaker_activity.h"

namespace dravenil::core::transcript::speakers {

std::string next_speaker_name(std::span<const std::string> in_use) {
  const std::unordered_set<std::string_view> taken(in_use.begin(), in_use.end());
  // At most in_use.size() numbers are taken, so the loop ends by then.
  for (std::uint64_t n = 1;; ++n) {
    std::string name = "Speaker " + std::to_string(n);
    if (!taken.contains(name)) return name;
  }
}

std::vector<SpeakerSlot> supported_slots(const SpeakerActivity& activity, std::span<const Word> words) {
  std::uint8_t heard = 0;
  for (const Word& word : words) {
    // The activity counts in hundredths of a frame.
    const auto start = static_cast<Hundredths>(word.start.value) * 100;
    const auto end = static_cast<Hundredths>(word.end.value) * 100;
    if (const auto attached = activity.attach(start, end)) heard |= attached->candidates.bits;
  }
  std::vector<SpeakerSlot> slots;
  std::uint8_t listed = 0;
  for (const ActivityRun& run : activity.runs()) {
    for (const SpeakerSlot slot : run.slots.slots()) {
      const auto bit = static_cast<std::uint8_t>(1U << slot.value());
      if ((heard & bit) == 0 || (listed & bit) != 0) continue;
      listed |= bit;
      slots.push_back(slot);
    }
  }
  return slots;
}

}  // namespace dravenil::core::transcript::speakers
