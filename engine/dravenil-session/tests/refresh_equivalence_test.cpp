// Long random edit sequences, each command followed by the refresh the
// session runs after it. After every command the published view must equal,
// field by field, a rebuild from nothing: a fresh slot and no derived state
// carried over from earlier refreshes. Whatever the refresh keeps between
// commands to save work must never show.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dravenil-core/edit_history.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript/membership/kept_source.h"
#include "epoch_fixture.h"
#include "random_edits.h"
#include "transcript/epoch.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/epoch/refresh.h"
#include "transcript/shared.h"

namespace dravenil::session::transcript {
namespace {

using core::Frames;

constexpr std::uint64_t kLength = 2000;  // grid frames per track: 20 s

class RefreshEquivalence : public testing::EpochFixture, public ::testing::WithParamInterface<unsigned> {
 public:
  void start(unsigned seed) {
    edits.seed(seed);
    open->settings.long_pause = Frames{50};
    for (const char* name : {"host", "guest"}) {
      const testing::RandomEdits::Spans words = edits.words();
      const core::TrackId id = add_track(name, speech(kLength, words));
      add_words(id, words);
      tracks.push_back(id);
    }
    ASSERT_TRUE(std::holds_alternative<refresh::Refreshed>(run(slot, false)));
  }

  refresh::RefreshOutcome run(epoch::EpochSlot& into, bool replaced) {
    return refresh::refresh({shared, into, nullptr}, *open, open->history.project(open->tracks.session_len()),
                            replaced);
  }

  // The view a rebuild from nothing publishes. The derived state of the
  // store is put back afterwards, so the next command's refresh starts from
  // what the last one left.
  std::shared_ptr<const epoch::EpochView> rebuilt() {
    TranscriptStore kept = open->transcripts;
    open->transcripts.index = {};
    open->transcripts.published = std::make_shared<const core::transcript::view::TokenIndex>();
    open->transcripts.refs = {};
    open->transcripts.orphans.clear();
    open->transcripts.lanes = std::make_shared<const core::transcript::lanes::Partition>();
    open->transcripts.pauses = {};
    open->transcripts.projection.reset();
    open->transcripts.membership = {};
    open->transcripts.epoch_caches = {};
    epoch::EpochSlot fresh;
    const refresh::RefreshOutcome outcome = run(fresh, true);
    EXPECT_TRUE(std::holds_alternative<refresh::Refreshed>(outcome));
    rebuilt_orphans = open->transcripts.orphans;
    open->transcripts = std::move(kept);
    return fresh.current();
  }

  std::uint64_t any(std::uint64_t below) { return edits.any(below); }
  const core::TrackId& any_track() { return tracks[any(tracks.size())]; }

  // One random command; answers its name, for the failure message.
  std::string command(bool& replaced) {
    core::History& history = open->history;
    replaced = false;
    const std::uint64_t kind = any(11);
    if (kind < 7) return edits.cut_command(history, kind);
    switch (kind) {
      case 7: {
        const core::TrackId& track = any_track();
        const auto& words = open->transcripts.transcripts.at(track).words;
        const core::Word& word = words[any(words.size())];
        core::CorrectPayload correct{
            {}, track, word.start, word.end, word.text, "fixed" + std::to_string(any(100)), std::nullopt};
        EXPECT_TRUE(
            history.record_batch(core::RequestId::make(), {core::NewEdit{core::EditPayload(std::move(correct))}}));
        return "correct";
      }
      case 8:
        if (any(2) == 0) return edits.insert(history, any_track());
        return edits.assign(history, any_track(), core::ParticipantId::make());
      case 9:
        return sourced_cut();
      default: {
        const core::TrackId& track = any_track();
        add_words(track, edits.words());
        replaced = true;
        return "re-transcription";
      }
    }
  }

  // A cut made from one to three words of the view, with the source and the
  // kept words beside it that a cut batch stores: sometimes a further cut of
  // an earlier run, sometimes with its neighbour recorded where it lay a
  // little earlier or later.
  std::string sourced_cut() {
    const auto& tokens = slot.current()->tokens->tokens();
    std::vector<std::size_t> words;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i].kind == core::TokenKind::word) words.push_back(i);
    if (words.empty()) return "sourced cut (no words)";
    const std::size_t first = words[any(words.size())];
    std::size_t last = first;
    core::transcript::membership::CutSource source;
    for (std::size_t i = first, n = 1 + any(3); i < tokens.size() && source.refs.size() < n; ++i) {
      if (tokens[i].kind != core::TokenKind::word || tokens[i].track != tokens[first].track) continue;
      source.refs.push_back(tokens[i].ref);
      source.ranges.push_back({tokens[i].start, tokens[i].end});
      source.texts.push_back(tokens[i].display_text);
      last = i;
    }
    source.cut_id = core::CutId::make();
    source.run_id = !runs.empty() && any(3) == 0 ? runs[any(runs.size())] : source.cut_id;
    const std::uint64_t start = tokens[first].start.value;
    const core::Cut cut{Frames{start > 5 ? start - any(5) : start}, Frames{tokens[last].end.value + any(5)},
                        Frames{any(2) * 4}};
    EXPECT_TRUE(open->history.record_cut(core::RequestId::make(), source.cut_id, cut, core::CutHint::exact));
    if (first > 0 && any(3) == 0) {
      // A word listed at a range inside the cut, as if re-aligned out of it since.
      source.refs.push_back(tokens[first - 1].ref);
      source.ranges.push_back({cut.start, cut.end});
      source.texts.push_back(tokens[first - 1].display_text);
    }
    if (last + 1 < tokens.size() && any(2) == 0) {
      // Recorded up to 20 frames from where it lies, or inside the cut as if
      // it had been re-aligned out of it since.
      const core::Token& beside = tokens[last + 1];
      const auto moved = [shift = any(41)](Frames at) {
        return Frames{at.value + shift > 20 ? at.value + shift - 20 : 0};
      };
      const core::transcript::RecordedToken recorded =
          any(2) == 0 ? core::transcript::RecordedToken{beside.ref, moved(beside.start), moved(beside.end)}
                      : core::transcript::RecordedToken{beside.ref, cut.start, cut.end};
      open->transcripts.kept_sources.push_back({{recorded}, source.run_id});
    }
    runs.push_back(source.run_id);
    open->transcripts.cut_sources.push_back(std::move(source));
    return "sourced cut";
  }

  testing::RandomEdits edits{kLength};
  std::vector<core::transcript::view::Orphan> rebuilt_orphans;
  std::vector<core::TrackId> tracks;
  std::vector<core::CutId> runs;
  shared::Shared shared;
  epoch::EpochSlot slot;
};

// Every field a reader of the view sees, but the epoch counter and the
// reference ring, which count publications rather than describe the state.
void expect_same_view(const epoch::EpochView& shown, const epoch::EpochView& rebuilt, const std::string& after) {
  SCOPED_TRACE(after);
  const auto tokens = [](const epoch::EpochView& v) {
    return std::vector<core::Token>(v.tokens->tokens().begin(), v.tokens->tokens().end());
  };
  EXPECT_EQ(tokens(shown), tokens(rebuilt));
  const auto indexed = [](const epoch::EpochView& v) { return v.index->current()->tokens(); };
  EXPECT_EQ(indexed(shown), indexed(rebuilt));
  EXPECT_EQ(shown.membership, rebuilt.membership);
  EXPECT_EQ(shown.cut_ranges, rebuilt.cut_ranges);
  EXPECT_EQ(*shown.lanes, *rebuilt.lanes);
  EXPECT_EQ(shown.tracks, rebuilt.tracks);
  EXPECT_EQ(shown.caches, rebuilt.caches);
  const auto segments = [](const epoch::EpochView& v) {
    return std::vector<core::edl::Timeline::Segment>(v.timeline->segments().begin(), v.timeline->segments().end());
  };
  EXPECT_EQ(segments(shown), segments(rebuilt));
  EXPECT_EQ(shown.timeline->output_length(), rebuilt.timeline->output_length());
  EXPECT_EQ(shown.rate, rebuilt.rate);
  EXPECT_EQ(shown.natural_gap, rebuilt.natural_gap);
  EXPECT_EQ(shown.long_pause, rebuilt.long_pause);
  EXPECT_EQ(shown.collapse_pauses, rebuilt.collapse_pauses);
  EXPECT_EQ(shown.discourse_fillers, rebuilt.discourse_fillers);
  EXPECT_EQ(shown.session_len, rebuilt.session_len);
}

// The index carries its reference positions over from revision to revision
// while the references stay in place: each reference the view holds now, or
// held before the command, must sit where a fresh index puts it.
void expect_same_positions(const epoch::EpochView& shown, const epoch::EpochView& rebuilt,
                           const epoch::EpochView& before, const std::string& after) {
  SCOPED_TRACE(after);
  const core::transcript::view::TokenIndex& now = *shown.index->current();
  const core::transcript::view::TokenIndex& fresh = *rebuilt.index->current();
  EXPECT_EQ(now.longest(), fresh.longest());
  for (const epoch::EpochView* view : {&rebuilt, &before}) {
    for (const core::Token& token : view->index->current()->tokens())
      EXPECT_EQ(now.position(token.ref), fresh.position(token.ref));
  }
}

TEST_P(RefreshEquivalence, EveryCommandPublishesWhatARebuildFromNothingWould) {
  start(GetParam());
  for (int step = 0; step < 150; ++step) {
    const auto before = slot.current();
    bool replaced = false;
    const std::string name = command(replaced);
    ASSERT_TRUE(std::holds_alternative<refresh::Refreshed>(run(slot, replaced))) << name;
    const auto shown = slot.current();
    const auto expected = rebuilt();
    expect_same_view(*shown, *expected, "step " + std::to_string(step) + ": " + name);
    expect_same_positions(*shown, *expected, *before, "step " + std::to_string(step) + ": " + name);
    EXPECT_EQ(open->transcripts.orphans, rebuilt_orphans) << "step " << step << ": " << name;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RefreshEquivalence, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace dravenil::session::transcript
