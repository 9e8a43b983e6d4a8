#include "dravenil-core/transcript/speakers/speaker_activity.h"
#include "dravenil-core/transcript/speakers/detected_name.h"
#include "dravenil-core/transcript/speakers/speaker_run_key.h"
#include "dravenil-core/transcript/view/speaker_attribute.h"

#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {

using namespace transcript::speakers;
using namespace transcript::view;
namespace {

using test::id_ending;

// 48 kHz: a 10 ms cell is 480 frames, 48000 hundredths of a frame.
constexpr Hundredths cell_hundredths = 48000;
constexpr std::uint64_t cell = 480;
Hundredths at_frame(std::uint64_t frame) { return static_cast<Hundredths>(frame) * 100; }
// A track of `cells` whole cells.
Hundredths track_length(std::uint64_t cells) { return at_frame(cells * cell); }

SlotSet slots(std::initializer_list<std::uint8_t> list) {
  SlotSet set;
  for (std::uint8_t s : list) set.bits |= static_cast<std::uint8_t>(1U << s);
  return set;
}

TEST(SpeakerActivity, CellsBecomeMaximalRunsOfEqualSets) {
  const std::vector<std::uint8_t> cells{0, 0, 1, 1, 3, 3, 3, 0, 1, 1, 2};
  // Nine cells and a half: the tenth cell counts, the eleventh lies past.
  const SpeakerActivity a = SpeakerActivity::from_cells(cell_hundredths, track_length(9) + cell_hundredths / 2, cells);
  EXPECT_EQ(a.cell_count(), 10U);
  EXPECT_EQ(std::vector<ActivityRun>(a.runs().begin(), a.runs().end()),
            (std::vector<ActivityRun>{{2, 2, slots({0})}, {4, 3, slots({0, 1})}, {8, 2, slots({0})}}));
  EXPECT_TRUE(SpeakerActivity::from_cells(0, track_length(9), cells).runs().empty());
}

TEST(SpeakerActivity, StoredRunsAreChecked) {
  using Kind = ActivityError::Kind;
  struct Case {
    std::vector<ActivityRun> runs;
    std::optional<ActivityError> error;
    std::string message;
  };
  const std::vector<Case> cases{
      {{}, std::nullopt, ""},
      {{{0, 5, slots({0})}, {5, 3, slots({1})}}, std::nullopt, ""},
      {{{0, 5, slots({0})}, {5, 3, slots({0})}},
       ActivityError{Kind::continues, 1},
       "activity run 1 continues the previous one"},
      {{{0, 0, slots({0})}}, ActivityError{Kind::empty, 0}, "activity run 0 is empty"},
      {{{0, 2, slots({})}}, ActivityError{Kind::empty, 0}, "activity run 0 is empty"},
      {{{0, 5, slots({0})}, {4, 3, slots({1})}},
       ActivityError{Kind::overlaps, 1},
       "activity run 1 overlaps the previous one"},
      {{{8, 3, slots({0})}}, ActivityError{Kind::past_source, 0}, "activity run 0 lies past the source"},
      {{{~std::uint64_t{0}, 2, slots({0})}},
       ActivityError{Kind::past_source, 0},
       "activity run 0 lies past the source"},
  };
  for (const Case& c : cases) {
    auto made = SpeakerActivity::make(cell_hundredths, track_length(10), c.runs);
    ASSERT_EQ(made.has_value(), !c.error) << c.message;
    if (!made) {
      EXPECT_EQ(made.error(), *c.error);
      EXPECT_EQ(made.error().message(), c.message);
    }
  }
}

TEST(SpeakerActivity, SupportMeasuresEachSlotWithinTheTrack) {
  // Slot 0 alone in cells 0-3, slots 0 and 1 in cells 4-5, track of 8 cells.
  const auto a = *SpeakerActivity::make(cell_hundredths, track_length(8), {{0, 4, slots({0})}, {4, 2, slots({0, 1})}});
  const Support s = *a.support(at_frame(3 * cell), at_frame(100 * cell));
  EXPECT_EQ(s.start, 3 * cell_hundredths);
  EXPECT_EQ(s.end, 8 * cell_hundredths);
  EXPECT_EQ(s.total, 3 * cell_hundredths);
  EXPECT_EQ(s.active[0], 3 * cell_hundredths);
  EXPECT_EQ(s.active[1], 2 * cell_hundredths);
  EXPECT_EQ(s.exclusive[0], cell_hundredths);
  EXPECT_EQ(s.exclusive[1], 0);
  EXPECT_EQ(a.support(10, 5), std::nullopt);
  EXPECT_EQ(a.attach(10, 5), std::nullopt);
}

TEST(SpeakerActivity, AttachesOnlyToOneSlotSpeakingAlone) {
  // Slot 2 alone in cell 0, slots 0 and 1 together in cells 4-5, slot 3
  // alone in cells 8-9; nothing else. A track of 12 cells.
  const auto a = *SpeakerActivity::make(cell_hundredths, track_length(12),
                                        {{0, 1, slots({2})}, {4, 2, slots({0, 1})}, {8, 2, slots({3})}});
  struct Case {
    const char* what;
    std::uint64_t start;  // frames
    std::uint64_t end;
    std::optional<std::uint8_t> slot;
    AttachmentReason reason;
    SlotSet candidates;
  };
  using enum AttachmentReason;
  const Case cases[] = {
      {"5 ms, 4 of them slot 2 alone", 288, 528, std::nullopt, insufficient_exclusive_support, slots({2})},
      {"slot 2 alone for all of it", 0, cell, 2, exclusive_majority, slots({2})},
      {"two slots always together", 4 * cell, 6 * cell, std::nullopt, competing_speech_candidates, slots({0, 1})},
      {"a long word mostly silent, slot 3 alone when not", 6 * cell, 12 * cell, 3, exclusive_majority, slots({3})},
      {"no one speaks", 2 * cell, 4 * cell, std::nullopt, no_activity, slots({})},
      {"after the analysed audio", 13 * cell, 14 * cell, std::nullopt, outside_source, slots({})},
      {"no duration", cell / 2, cell / 2, std::nullopt, zero_duration, slots({})},
  };
  for (const Case& c : cases) {
    auto attached = a.attach(at_frame(c.start), at_frame(c.end));
    ASSERT_TRUE(attached) << c.what;
    EXPECT_EQ(attached->reason, c.reason) << c.what;
    EXPECT_EQ(attached->candidates, c.candidates) << c.what;
    EXPECT_EQ(attached->slot.has_value(), c.slot.has_value()) << c.what;
    if (c.slot) {
      EXPECT_EQ(attached->slot->value(), *c.slot) << c.what;
    }
  }
}

TEST(SpeakerAttribution, DetectionSuggestsWhereManualAndTrackAreSilent) {
  const ParticipantId p1 = id_ending<ParticipantId>(1);
  const ParticipantId p2 = id_ending<ParticipantId>(2);
  const ParticipantId gone = id_ending<ParticipantId>(3);
  const SpeakerRunId run = id_ending<SpeakerRunId>(9);
  const std::vector<ParticipantId> retired{gone};
  // Slot 0 alone in cells 0-9, slots 0 and 1 in 10-14, slot 2 alone in
  // 15-19.
  const SpeakerActivity activity = *SpeakerActivity::make(
      cell_hundredths, track_length(20), {{0, 10, slots({0})}, {10, 5, slots({0, 1})}, {15, 5, slots({2})}});
  const SlotBinding unbound{};
  const SlotBinding nobody{true, std::nullopt};
  auto to = [](ParticipantId p) { return SlotBinding{true, p}; };

  struct Case {
    const char* what;
    std::uint64_t from_cell;
    std::uint64_t to_cell;
    SlotBinding slot1;
    SlotBinding slot2;
    AttributionState state;
    std::optional<ParticipantId> participant;
    std::vector<ParticipantId> candidates;
    std::optional<AttachmentReason> reason;
  };
  using enum AttributionState;
  using enum AttachmentReason;
  const std::vector<Case> cases{
      {"one slot alone", 2, 8, unbound, unbound, suggested, p1, {p1}, exclusive_majority},
      {"two slots of one participant", 10, 15, to(p1), unbound, suggested, p1, {p1}, competing_speech_candidates},
      {"two slots of two", 10, 15, to(p2), unbound, ambiguous, std::nullopt, {p1, p2}, competing_speech_candidates},
      {"the other slot retired", 10, 15, to(gone), unbound, ambiguous, std::nullopt, {p1}, competing_speech_candidates},
      {"a slot bound to nobody", 15, 20, unbound, nobody, unassigned, std::nullopt, {}, exclusive_majority},
      {"a slot of a retired participant", 15, 20, unbound, to(gone), unassigned, std::nullopt, {}, exclusive_majority},
      {"an unbound slot", 15, 20, unbound, unbound, ambiguous, std::nullopt, {}, exclusive_majority},
      {"after the analysed audio", 21, 22, unbound, unbound, no_evidence, std::nullopt, {}, outside_source},
      {"no duration", 3, 3, unbound, unbound, no_evidence, std::nullopt, {}, zero_duration},
  };
  for (const Case& c : cases) {
    SpeakerDetection detection{{to(p1), c.slot1, c.slot2}, activity, run};
    const AttributionContext word{
        Frames{c.from_cell * cell}, Frames{c.to_cell * cell}, retired, {}, std::nullopt, false};
    const SpeakerAttribution a = attribute(word, &detection);
    EXPECT_EQ(a, (SpeakerAttribution{c.state, c.participant, run, c.candidates, c.reason})) << c.what;
  }

  // Manual assignments, the track's participant, an excluded word and a
  // track without detection never consult it.
  const SpeakerDetection detection{{to(p1)}, activity, run};
  auto without_detection = [&](AttributionContext word) { return attribute(word, &detection).run_id == std::nullopt; };
  EXPECT_TRUE(without_detection({Frames{0}, Frames{cell}, retired, {true, p2}, std::nullopt, false}));
  EXPECT_TRUE(without_detection({Frames{0}, Frames{cell}, retired, {}, p2, false}));
  EXPECT_TRUE(without_detection({Frames{0}, Frames{cell}, retired, {}, std::nullopt, true}));
  EXPECT_EQ(attribute({Frames{0}, Frames{cell}, retired, {}, std::nullopt, true}, &detection),
            SpeakerAttribution::not_analyzed());
  EXPECT_EQ(attribute({Frames{0}, Frames{cell}, retired, {}, std::nullopt, false}), SpeakerAttribution::not_analyzed());
}

TEST(SpeakerRunKey, NamesTheCurrentProfileAndCountsCells) {
  const ContentHash media = ContentHash::of_bytes({});
  const SpeakerRunKey key = SpeakerRunKey::current(media, 3, 48000, 48001, true, false);
  EXPECT_EQ(key.profile, "nemotron-offline-v2/U1-1");
  EXPECT_EQ(key, (SpeakerRunKey{"nemotron-offline-v2/U1-1", media, 48001, 3, 48000, true, false}));
  EXPECT_EQ(key.covered_cells(), 101U);
  EXPECT_EQ(SpeakerRunKey::current(media, 3, 0, 48000, false, false).covered_cells(), 0U);
  EXPECT_EQ(SpeakerRunKey::current(media, 3, 48000, 0, false, false).covered_cells(), 0U);
  EXPECT_EQ(SpeakerRunKey::current(media, 3, 1, ~std::uint64_t{0}, false, false).covered_cells(), ~std::uint64_t{0});
}

TEST(DetectedName, IsSpeakerAndAPositiveNumber) {
  struct Case {
    const char* name;
    bool detected;
  };
  const Case cases[] = {
      {"Speaker 3", true},
      {"Speaker 12", true},
      {"Speaker +3", true},
      {"Speaker 18446744073709551615", true},
      {"Speaker 18446744073709551616", false},
      {"Speaker 0", false},
      {"Speaker 03", false},
      {"Speaker 3a", false},
      {"Speaker +", false},
      {"Speaker ++3", false},
      {"Speaker -3", false},
      {"Speaker", false},
      {"Speaker ", false},
      {"Speaker  3", false},
      {"speaker 3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_detected_name(c.name), c.detected) << c.name;
}

}  // namespace
}  // namespace dravenil::core
