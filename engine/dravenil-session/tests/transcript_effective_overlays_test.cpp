#include "transcript/epoch/effective_overlays.h"

#include <gtest/gtest.h>

#include "dravenil-core/edit_history.h"

namespace dravenil::session::transcript {
namespace {

using core::EditId;
using core::Frames;

const core::TrackId track_a(*core::Uuid::parse("00000000-0000-5000-8000-00000000000a"));
const core::TrackId track_b(*core::Uuid::parse("00000000-0000-5000-8000-00000000000b"));
const core::JobId stored_job = core::JobId::make();

core::EditPayload correct(const core::TrackId& track) {
  return core::CorrectPayload{{}, track, Frames{0}, Frames{10}, "a", "b", std::nullopt};
}
core::EditPayload assign(const core::TrackId& track) {
  return core::AssignSpeakerPayload{{}, track, Frames{0}, Frames{10}, std::nullopt};
}
core::EditPayload insert(const core::TrackId& track) {
  return core::InsertPayload{{}, track, Frames{20}, Frames{30}, "new", std::nullopt};
}
core::EditPayload delete_insert(std::uint64_t edit) { return core::DeleteInsertPayload{{}, EditId{edit}}; }
core::EditPayload clear(const core::TrackId& track, const core::JobId& job) {
  return core::ClearOverlayPayload{{}, track, job};
}
core::EditPayload dismiss(std::uint64_t start, std::uint64_t end) {
  return core::DismissSoundPayload{{}, Frames{start}, Frames{end}};
}

// One batch per payload, seq from 1; undone rows lie after `cursor`.
core::History history_of(std::vector<core::EditPayload> payloads, std::uint64_t cursor) {
  std::vector<core::EditRow> rows;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const core::RequestId batch = core::RequestId::make();
    rows.push_back(core::EditRow{EditId{i + 1}, core::RequestId(core::edit_row_request_id(batch.uuid(), 0)), batch,
                                 std::nullopt, std::move(payloads[i]), std::nullopt});
  }
  auto history = core::History::from_rows(std::move(rows), EditId{cursor});
  EXPECT_TRUE(history.has_value()) << history.error().message();
  return history ? std::move(*history) : core::History{};
}

std::vector<std::uint64_t> ids(const std::vector<core::ViewOverlay>& overlays) {
  std::vector<std::uint64_t> out;
  for (const auto& o : overlays) out.push_back(o.edit_id.value);
  return out;
}

TEST(EffectiveOverlays, AppliedRowsInOrderWithClearedTracks) {
  struct Case {
    const char* name;
    std::vector<core::EditPayload> rows;
    std::uint64_t cursor;
    std::vector<std::uint64_t> overlays;
  };
  const std::vector<Case> cases{
      {"every overlay kind", {correct(track_a), assign(track_a), insert(track_a), delete_insert(3)}, 4, {1, 2, 3, 4}},
      {"undone rows do not apply", {correct(track_a), insert(track_a)}, 1, {1}},
      {"a stored job clears its track's corrections and assignments",
       {correct(track_a), assign(track_a), insert(track_a), correct(track_b), clear(track_a, stored_job),
        correct(track_a)},
       6,
       {3, 4, 6}},
      {"a job never stored clears nothing", {correct(track_a), clear(track_a, core::JobId::make())}, 2, {1}},
      {"deleting an undone insert adds nothing", {correct(track_a), delete_insert(3), insert(track_a)}, 2, {1}},
      {"other kinds add nothing", {dismiss(0, 10), correct(track_b)}, 2, {2}},
  };
  for (const Case& c : cases) {
    const core::History history = history_of(c.rows, c.cursor);
    EXPECT_EQ(ids(effective::effective_overlays(history, {stored_job})), c.overlays) << c.name;
  }
}

}  // namespace
}  // namespace dravenil::session::transcript
