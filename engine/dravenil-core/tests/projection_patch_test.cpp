#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dravenil-core/transcript/view/transcript_projection.h"
#include "dravenil-testing/ids.h"
#include "frame_values.h"
#include "named_ids.h"

namespace dravenil::core {

using namespace transcript::view;
namespace {

using testing::ann;
using testing::bob;
using testing::frames;
using testing::track_a;
using testing::track_b;

// Words that make single and two-word fillers, sentence ends and glued
// punctuation, so that corrections start and end pairs and paragraphs.
const std::vector<std::string> vocabulary{"um", "uh", "you", "know", "I", "mean", "well", "so", "hello.", ",", "Bye?"};

struct RandomProject {
  ProjectionInput input;
  std::mt19937 random{7};

  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); }
  const std::string& any_word() { return vocabulary[below(vocabulary.size())]; }

  TrackTranscript track(const TrackId& id, std::uint64_t transcript, std::size_t words) {
    TrackTranscript t;
    t.track = id;
    t.transcript = test::id_ending<TranscriptId>(transcript);
    t.locale = "en-US";
    t.has_transcript = true;
    std::uint64_t at = below(50);
    for (std::size_t i = 0; i < words; ++i) {
      const std::uint64_t length = 20 + below(200);
      t.words.push_back({any_word(), 0.9f, frames(at), frames(at + length)});
      at += length + (below(4) == 0 ? 400 + below(1500) : below(30));
    }
    return t;
  }

  RandomProject() {
    input.tracks = {track(track_a, 11, 160), track(track_b, 12, 120)};
    input.rate = 1000;
    input.discourse_fillers = true;
    for (std::uint64_t at = 300; at < 20'000; at += 900 + below(2000))
      input.pauses.push_back({frames(at), frames(at + 200)});
    input.sounds = {{frames(5'000), frames(5'100)}};
    input.overlays.push_back(
        {InsertPayload{{}, track_a, frames(7'000), frames(7'050), "added", std::nullopt}, EditId{1}});
  }

  // An overlay edit on a random word of a random track: a correction
  // (sometimes to a filler, sometimes of a word that is not there) or a
  // speaker assignment over a few words.
  ViewOverlay random_overlay(std::uint64_t id) {
    const bool on_a = below(2) == 0;
    const TrackTranscript& track = input.tracks[on_a ? 0 : 1];
    const auto& word = track.words[below(track.words.size())];
    if (below(3) == 0) {
      const auto& last = track.words[std::min<std::size_t>(track.words.size() - 1, below(track.words.size()))];
      const Frames end = std::max(word.end, last.end);
      const std::optional<ParticipantId> who = below(3) == 0 ? std::nullopt : std::optional(below(2) ? ann : bob);
      return {AssignSpeakerPayload{{}, track.track, word.start, end, who}, EditId{id}};
    }
    const std::string original = below(8) == 0 ? "absent" : word.text;
    return {CorrectPayload{{}, track.track, word.start, word.end, original, any_word(), std::nullopt}, EditId{id}};
  }
};

void expect_same(const Projection& patched, const Projection& projected, std::size_t step) {
  ASSERT_EQ(patched.tokens.size(), projected.tokens.size()) << "step " << step;
  for (std::size_t p = 0; p < projected.tokens.size(); ++p)
    ASSERT_EQ(patched.tokens[p], projected.tokens[p]) << "step " << step << ", token " << p;
  EXPECT_EQ(patched.orphans, projected.orphans) << "step " << step;
}

TEST(ProjectionPatch, CorrectionsAndSpeakersPatchedEqualAProjection) {
  RandomProject r;
  for (std::uint64_t id = 2; id < 40; ++id) r.input.overlays.push_back(r.random_overlay(id));
  // A few cuts: a patch leaves every token's cut as it was.
  std::shared_ptr<ProjectionBasis> basis;
  Projection patched = project(r.input, basis);
  ASSERT_TRUE(basis);
  for (std::size_t p = 0; p < patched.tokens.size(); p += 7) {
    const CutId cut = test::id_ending<CutId>(p + 1);
    r.input.cuts.emplace(patched.tokens[p].ref, cut);
    patched.tokens[p].cut = cut;
  }

  std::uint64_t next_id = 40;
  std::size_t patches = 0;
  for (std::size_t step = 0; step < 300; ++step) {
    std::vector<ViewOverlay>& overlays = r.input.overlays;
    if (r.below(3) == 0 && overlays.size() > 1) {
      overlays.erase(overlays.begin() + 1 + static_cast<std::ptrdiff_t>(r.below(overlays.size() - 1)));
    } else {
      const std::uint64_t count = 1 + r.below(3);
      for (std::uint64_t k = 0; k < count; ++k) overlays.push_back(r.random_overlay(next_id++));
    }
    const Projection before = patched;
    const auto touched = patch_overlays(patched, *basis, overlays);
    if (!touched) {
      // An assignment reached the inserted word: the view is projected again.
      expect_same(patched, before, step);
      patched = project(r.input, basis);
      ASSERT_TRUE(basis);
      continue;
    }
    ++patches;
    expect_same(patched, project(r.input), step);
    // The places answered are exactly those whose token changed.
    std::vector<std::size_t> changed;
    for (std::size_t p = 0; p < patched.tokens.size(); ++p)
      if (!(patched.tokens[p] == before.tokens[p])) changed.push_back(p);
    EXPECT_EQ(*touched, changed) << "step " << step;
  }
  EXPECT_GT(patches, 200u);
}

TEST(ProjectionPatch, ChangedInsertsAreNotPatched) {
  RandomProject r;
  std::shared_ptr<ProjectionBasis> basis;
  Projection projection = project(r.input, basis);
  ASSERT_TRUE(basis);
  const Projection before = projection;

  std::vector<ViewOverlay> added = r.input.overlays;
  added.push_back({InsertPayload{{}, track_b, frames(9'000), frames(9'040), "more", std::nullopt}, EditId{50}});
  std::vector<ViewOverlay> deleted = r.input.overlays;
  deleted.push_back({DeleteInsertPayload{{}, EditId{1}}, EditId{51}});
  std::vector<ViewOverlay> corrected = r.input.overlays;
  corrected.push_back(
      {CorrectPayload{{}, track_a, frames(7'000), frames(7'050), "added", "typed", EditId{1}}, EditId{52}});
  for (const auto& overlays : {added, deleted, corrected}) {
    EXPECT_FALSE(patch_overlays(projection, *basis, overlays));
    expect_same(projection, before, 0);
  }
}

TEST(ProjectionPatch, ATrackListedTwiceKeepsNoBasis) {
  RandomProject r;
  r.input.tracks.push_back(r.input.tracks.front());
  std::shared_ptr<ProjectionBasis> basis;
  const Projection projection = project(r.input, basis);
  EXPECT_FALSE(basis);
  expect_same(projection, project(r.input), 0);
}

}  // namespace
}  // namespace dravenil::core
