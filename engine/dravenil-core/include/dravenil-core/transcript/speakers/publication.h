#pragma once

// What a speaker publication decides from a detection: the names of the
// speakers it creates and the slots worth binding.

#include <span>
#include <string>
#include <vector>

#include "dravenil-core/units.h"
#include "dravenil-core/word.h"

namespace dravenil::core::transcript::speakers {

class SpeakerActivity;

// "Speaker " followed by the smallest whole number from 1 whose name is not
// among `in_use` (exact, case-sensitive comparison).
std::string next_speaker_name(std::span<const std::string> in_use);

// The slots that speak during at least one of `words` and appear in the
// activity, each once, in the order the activity first hears them (within one
// activity run, ascending). Without words no slot is supported: a slot that
// carries no word has nothing for a participant to be credited with.
std::vector<SpeakerSlot> supported_slots(const SpeakerActivity& activity, std::span<const Word> words);

}  // namespace dravenil::core::transcript::speakers
