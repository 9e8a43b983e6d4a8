#pragma once

// The random edits the equivalence tests drive a project with: the words of
// a track's transcript, and one cut command of the history (a cut, nudge,
// remove, undo or redo), each from one seeded generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/edit_history.h"

namespace dravenil::session::testing {

class RandomEdits {
 public:
  using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

  // Over tracks of `length` grid frames.
  explicit RandomEdits(std::uint64_t length) : length_(length) {}

  void seed(unsigned seed) { random.seed(seed); }

  std::uint64_t any(std::uint64_t below) { return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random); }

  // Words of 20 to 60 frames with gaps of 5 to 80 between them.
  Spans words() {
    Spans spans;
    std::uint64_t at = any(41);
    while (true) {
      const std::uint64_t length = 20 + any(41);
      if (at + length > length_) break;
      spans.emplace_back(at, at + length);
      at += length + 5 + any(76);
    }
    return spans;
  }

  std::optional<core::CutSnapshot> any_active_cut(const core::History& history) {
    const auto cuts = history.cut_snapshots();
    if (cuts.empty()) return std::nullopt;
    return cuts[any(cuts.size())];
  }

  // Kinds 0 to 2 cut, 3 nudges, 4 removes, 5 undoes and 6 redoes; answers
  // the command's name, for the failure message.
  std::string cut_command(core::History& history, std::uint64_t kind) {
    switch (kind) {
      case 3: {
        const auto cut = any_active_cut(history);
        if (!cut) return "nudge (no cut)";
        const std::uint64_t start = cut->start.value + any(20);
        const core::Cut moved{core::Frames{start > 10 ? start - 10 : 0}, core::Frames{cut->end.value + any(20)},
                              core::Frames{0}};
        EXPECT_TRUE(history.record_nudge(core::RequestId::make(), cut->cut_id, moved));
        return "nudge";
      }
      case 4: {
        const auto cut = any_active_cut(history);
        if (!cut) return "remove (no cut)";
        EXPECT_TRUE(history.record_remove(core::RequestId::make(), cut->cut_id));
        return "remove";
      }
      case 5:
        return history.undo() ? "undo" : "undo (nothing)";
      case 6:
        return history.redo() ? "redo" : "redo (nothing)";
      default: {
        const std::uint64_t start = any(length_ - 20);
        const core::Cut cut{core::Frames{start}, core::Frames{start + 5 + any(120)}, core::Frames{any(2) * 4}};
        EXPECT_TRUE(history.record_cut(core::RequestId::make(), core::CutId::make(), cut, core::CutHint::exact));
        return "cut";
      }
    }
  }

  // An inserted word on `track`.
  std::string insert(core::History& history, const core::TrackId& track) {
    const std::uint64_t start = any(length_ - 30);
    core::InsertPayload insert{{}, track, core::Frames{start}, core::Frames{start + 10}, "inserted", std::nullopt};
    EXPECT_TRUE(history.record_batch(core::RequestId::make(), {core::NewEdit{core::EditPayload(std::move(insert))}}));
    return "insert";
  }

  // A stretch of `track` given to `participant`.
  std::string assign(core::History& history, const core::TrackId& track, const core::ParticipantId& participant) {
    const std::uint64_t start = any(length_ - 30);
    core::AssignSpeakerPayload assign{{}, track, core::Frames{start}, core::Frames{start + 20 + any(200)}, participant};
    EXPECT_TRUE(history.record_batch(core::RequestId::make(), {core::NewEdit{core::EditPayload(std::move(assign))}}));
    return "assign speaker";
  }

  std::mt19937 random;

 private:
  std::uint64_t length_;
};

}  // namespace dravenil::session::testing
