#pragma once

// Recording edit batches into a History and reading its rows back, for
// the tests that build one up step by step.

#include "dravenil-core/edit_history.h"
#include "dravenil-testing/ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace dravenil::core::testing {

// The track the edit payloads of these tests name.
inline const TrackId host_track = *TrackId::parse("00112233-4455-6677-8899-aabbccddeeff");

// The sequence numbers of `rows`, in order.
inline std::vector<EditId> seqs(std::span<const EditRow> rows) {
  std::vector<EditId> out;
  for (const auto& row : rows) out.push_back(row.seq);
  return out;
}
inline std::vector<EditId> seqs(const std::vector<const EditRow*>& rows) {
  std::vector<EditId> out;
  for (const EditRow* row : rows) out.push_back(row->seq);
  return out;
}

// Records the batch under request `id` and expects it to succeed.
inline BatchRecord record(History& h, std::uint8_t id, std::vector<NewEdit> edits) {
  auto recorded = h.record_batch(dravenil::test::request(id), std::move(edits));
  EXPECT_TRUE(recorded) << (recorded ? "" : recorded.error().message());
  return recorded ? recorded->value : BatchRecord{};
}

}  // namespace dravenil::core::testing
