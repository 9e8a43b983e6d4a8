// Long random edit sequences, each command followed by the refresh and the
// snapshot the session makes after it. The transcript fields of every
// snapshot must equal those of a snapshot projected with an empty memo:
// whatever the memo carries from one snapshot to the next must never show.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dravenil-core/chapter_list.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/edit_payload.h"
#include "epoch_fixture.h"
#include "random_edits.h"
#include "snapshot/project.h"
#include "transcript/epoch/refresh.h"
#include "transcript/shared.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;

constexpr std::uint64_t kMemoLength = 2000;  // grid frames per track: 20 s

class SnapshotMemoEquivalence : public testing::EpochFixture, public ::testing::WithParamInterface<unsigned> {
 public:
  void start(unsigned seed) {
    edits.seed(seed);
    open->settings.long_pause = Frames{50};
    for (const char* name : {"Ann", "Bob", "Cy"})
      open->participants.push_back({name, "#000000", core::ParticipantId::make(), false});
    for (std::size_t i = 0; i < 2; ++i) {
      const auto words = edits.words();
      const core::TrackId id = add_track(i == 0 ? "host" : "guest", speech(kMemoLength, words));
      transcribe(id, words);
      open->tracks.find(id)->row.participant = open->participants[i].id;
      tracks.push_back(id);
    }
    refresh(false);
  }

  // A new stored transcript of `words`, some of them untrimmed.
  void transcribe(const core::TrackId& track, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& words) {
    add_words(track, words);
    for (core::Word& word : open->transcripts.transcripts.at(track).words) word.untrimmed = any(4) == 0;
  }

  void refresh(bool replaced) {
    const auto outcome =
        refresh::refresh({shared, slot, nullptr}, *open, open->history.project(open->tracks.session_len()), replaced);
    ASSERT_TRUE(std::holds_alternative<refresh::Refreshed>(outcome));
  }

  std::uint64_t any(std::uint64_t below) { return edits.any(below); }

  // One random command; answers its name, for the failure message.
  std::string command(bool& replaced) {
    core::History& history = open->history;
    replaced = false;
    const std::uint64_t kind = any(12);
    if (kind < 7) return edits.cut_command(history, kind);
    switch (kind) {
      case 11:
        return chapter_command(history);
      case 7:
        return edits.insert(history, tracks[any(2)]);
      case 8:
        return edits.assign(history, tracks[any(2)], open->participants[any(open->participants.size())].id);
      case 9: {
        auto& row = open->participants[any(open->participants.size())];
        row.retired = !row.retired;
        return "retire or bring back";
      }
      default: {
        if (any(3) != 0) return "nothing";
        transcribe(tracks[any(2)], edits.words());
        replaced = true;
        return "re-transcription";
      }
    }
  }

  // Adds a chapter at the head or at a word, or renames or removes a live
  // one; undo and redo among the cut commands take them back and forth.
  std::string chapter_command(core::History& history) {
    const auto live = history.chapters();
    const std::uint64_t kind = live.empty() ? 0 : any(3);
    core::EditPayload payload{core::ChapterAddPayload{{}, core::ChapterAnchor::head(), "head"}};
    std::string name = "chapter at the head";
    if (kind == 0 && any(2) == 0) {
      const core::TrackId& track = tracks[any(2)];
      const auto& words = open->transcripts.transcripts.at(track).words;
      payload = core::EditPayload{
          core::ChapterAddPayload{{}, core::ChapterAnchor::word(track, words[any(words.size())].start), "at a word"}};
      name = "chapter at a word";
    } else if (kind == 1) {
      payload = core::EditPayload{core::ChapterRenamePayload{{}, live[any(live.size())].id, "renamed"}};
      name = "chapter renamed";
    } else if (kind == 2) {
      payload = core::EditPayload{core::ChapterRemovePayload{{}, live[any(live.size())].id}};
      name = "chapter removed";
    }
    EXPECT_TRUE(history.record_batch(core::RequestId::make(), {core::NewEdit{std::move(payload)}}));
    return name;
  }

  testing::RandomEdits edits{kMemoLength};
  std::vector<core::TrackId> tracks;
  shared::Shared shared;
  epoch::EpochSlot slot;
};

void expect_same_fields(const core::SessionSnapshot& shown, const core::SessionSnapshot& fresh) {
  EXPECT_EQ(shown.participants, fresh.participants);
  EXPECT_EQ(shown.unclear_share, fresh.unclear_share);
  EXPECT_EQ(shown.transcripts, fresh.transcripts);
  EXPECT_EQ(shown.cuts, fresh.cuts);
  EXPECT_EQ(shown.chapters, fresh.chapters);
  EXPECT_EQ(shown.warnings, fresh.warnings);
}

TEST_P(SnapshotMemoEquivalence, EverySnapshotShowsWhatAnEmptyMemoWould) {
  start(GetParam());
  const int steps = 150;
  int chapters_seen = 0;
  for (int step = 0; step < steps; ++step) {
    bool replaced = false;
    const std::string name = command(replaced);
    refresh(replaced);
    const core::SessionSnapshot shown = session::snapshot::project(testing::kSessionId, *open, false, nullptr);
    // The memo the next command starts from is the one this snapshot left.
    snapshot::SnapshotMemo carried = open->snapshot_memo;
    session::snapshot::ChapterMemo chapters = open->chapter_memo;
    open->snapshot_memo = {};
    open->chapter_memo = {};
    const core::SessionSnapshot fresh = session::snapshot::project(testing::kSessionId, *open, false, nullptr);
    open->snapshot_memo = std::move(carried);
    open->chapter_memo = std::move(chapters);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
    expect_same_fields(shown, fresh);
    if (HasFailure()) return;
    if (!shown.chapters.empty()) ++chapters_seen;
  }
  // Most snapshots were brought up to date rather than summed again, so the
  // comparisons above did check the memo; and chapters were shown.
  EXPECT_LT(open->snapshot_memo.tallies.rebuilds(), static_cast<std::uint64_t>(steps / 2));
  EXPECT_GT(chapters_seen, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SnapshotMemoEquivalence, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace dravenil::session::transcript
