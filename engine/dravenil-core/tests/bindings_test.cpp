#include "dravenil-core/transcript/speakers/bindings.h"

#include "dravenil-core/edit_history.h"

#include <gtest/gtest.h>

#include <vector>

#include "dravenil-testing/ids.h"
#include "named_ids.h"

namespace dravenil::core {

using namespace transcript::speakers;
using namespace transcript::view;
namespace {

using test::id_ending;
using testing::ann;
using testing::bob;
using testing::slot;

const SpeakerRunId kRun = id_ending<SpeakerRunId>(2);
const SpeakerRunId kEarlierRun = id_ending<SpeakerRunId>(1);

History::Edit rebind(const SpeakerRunId& run, std::uint8_t s, std::optional<ParticipantId> from,
                     std::optional<ParticipantId> to) {
  return {std::nullopt, RebindPayload{{}, run, slot(s), from, to}};
}

TEST(Bindings, StoredRowsThenSurvivingRebindsOfBoundSlots) {
  const std::vector<BindingRow> stored{{kRun, slot(0), ann},
                                       {kRun, slot(1), std::nullopt},
                                       {kRun, slot(0), bob},  // replaces the first row
                                       {kEarlierRun, slot(3), ann}};
  History history;
  history.append(RequestId::make(), {rebind(kEarlierRun, 3, ann, bob)});
  history.append(RequestId::make(), {rebind(kRun, 1, std::nullopt, ann), rebind(kRun, 5, std::nullopt, ann),
                                     rebind(id_ending<SpeakerRunId>(9), 0, std::nullopt, ann)});
  history.append(RequestId::make(), {rebind(kRun, 0, bob, std::nullopt)});
  ASSERT_TRUE(history.undo());  // the last rebind no longer applies

  const Bindings bindings = Bindings::effective(stored, history);
  Bindings::Slots expected{};
  expected[0] = SlotBinding{true, bob};
  expected[1] = SlotBinding{true, ann};        // bound to nobody, then rebound
  EXPECT_EQ(bindings.of_run(kRun), expected);  // slot 5 was never bound: the rebind is ignored
  EXPECT_EQ(bindings.of_run(kEarlierRun)[3], (SlotBinding{true, bob}));
  EXPECT_EQ(bindings.of_run(id_ending<SpeakerRunId>(9)), Bindings::Slots{});
}

TEST(Bindings, BoundToListsPairsByRunThenSlot) {
  const std::vector<BindingRow> stored{{kRun, slot(3), ann},
                                       {kRun, slot(0), ann},
                                       {kEarlierRun, slot(3), ann},
                                       {kEarlierRun, slot(1), bob},
                                       {kEarlierRun, slot(2), std::nullopt}};
  const Bindings bindings = Bindings::effective(stored, History{});
  EXPECT_EQ(bindings.bound_to(ann), (std::vector<RunSlot>{{kEarlierRun, slot(3)}, {kRun, slot(0)}, {kRun, slot(3)}}));
  EXPECT_EQ(bindings.bound_to(id_ending<ParticipantId>(12)), std::vector<RunSlot>{});
}

}  // namespace
}  // namespace dravenil::core
