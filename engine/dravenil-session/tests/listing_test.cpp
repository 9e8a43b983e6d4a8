// The clean-up listing's counters: how a placement is recognised again
// (within a pass, after a restart, from the last published build), the ring
// of recent builds, and the reads kept at the first stop.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "transcript/listing.h"

namespace dravenil::session::transcript::listing {
namespace {

constexpr PlacementKey kKey{100, 200, 50, 250, 1000};
constexpr PlacementKey kOther{300, 400, 250, 450, 1000};

void place(BuildTally& tally, const PlacementKey& key, core::CutHint hint = core::CutHint::asr) {
  tally.placed(key, hint, 0, 10, 2);
}

TEST(Listing, PlacementsAreRecognisedInPassAcrossRestartsAndAcrossPublishedBuilds) {
  Listing listing;
  {
    BuildTally tally(listing);
    place(tally, kKey);
    place(tally, kKey);
    // The same range for another purpose is another placement.
    place(tally, kKey, core::CutHint::exact);
    tally.restart();
    place(tally, kKey);
    EXPECT_EQ(tally.build().repeats_in_pass, 1U);
    EXPECT_EQ(tally.build().repeats_across_restarts, 1U);
    EXPECT_EQ(tally.build().repeats_across_builds, 0U);
    EXPECT_EQ(tally.build().placement_bytes, 4U * 4 * 2 * 10);
    std::move(tally).finish(false);  // not published
  }
  {
    BuildTally tally(listing);
    place(tally, kKey);
    place(tally, kOther);
    EXPECT_EQ(tally.build().repeats_across_builds, 0U);
    tally.publish();
    std::move(tally).finish(true);
  }
  BuildTally tally(listing);
  place(tally, kKey);
  place(tally, kKey);
  place(tally, kOther);
  // A repeat within the pass counts there, not across builds.
  EXPECT_EQ(tally.build().repeats_across_builds, 2U);
  EXPECT_EQ(tally.build().repeats_in_pass, 1U);
  std::move(tally).finish(true);

  const ListingDiagnostics shown = listing.diagnostics(false);
  EXPECT_EQ(shown.placements, 9U);
  EXPECT_EQ(shown.reads, 9U);
  EXPECT_EQ(shown.repeats_in_pass, 2U);
  EXPECT_EQ(shown.repeats_across_restarts, 1U);
  EXPECT_EQ(shown.repeats_across_builds, 2U);
  EXPECT_EQ(shown.builds, 3U);
}

TEST(Listing, TheRingKeepsTheLast32Builds) {
  Listing listing;
  for (std::uint64_t build = 1; build <= 33; ++build) {
    BuildTally tally(listing);
    for (std::uint64_t pass = 0; pass < build; ++pass) tally.derive_pass();
    std::move(tally).finish(true);
  }
  const ListingDiagnostics shown = listing.diagnostics(false);
  ASSERT_EQ(shown.recent_builds.size(), 32U);
  EXPECT_EQ(shown.recent_builds.front().derive_passes, 2U);
  EXPECT_EQ(shown.recent_builds.back().derive_passes, 33U);
  EXPECT_EQ(shown.builds, 33U);
}

TEST(Listing, ReadsAtStopAreKeptFromTheFirstStopAndByteCountsNeverWrap) {
  Listing listing;
  BuildTally tally(listing);
  tally.prefetched(0, 100, 2);
  tally.read_on(50, 40, 2);  // an end before its start reads no bytes
  EXPECT_FALSE(listing.diagnostics(false).reads_at_stop.has_value());
  listing.stopped_now();
  tally.prefetched(100, 200, 2);
  listing.stopped_now();
  const ListingDiagnostics shown = listing.diagnostics(true);
  EXPECT_TRUE(shown.stopped);
  EXPECT_EQ(shown.reads_at_stop, 2U);
  EXPECT_EQ(shown.reads, 3U);
  EXPECT_EQ(shown.prefetch_bytes, 2U * 4 * 2 * 100);
  EXPECT_EQ(shown.read_on_bytes, 0U);
}

TEST(Listing, TheDigestDependsOnEveryWordAndTheKind) {
  const std::uint64_t digest = placement_digest(kKey, 0);
  // SipHash-1-3 with a zero key over the six words as little-endian bytes.
  EXPECT_EQ(digest, 8221426253625956831ULL);
  EXPECT_NE(placement_digest(kKey, 1), digest);
  for (std::size_t i = 0; i < kKey.size(); ++i) {
    PlacementKey changed = kKey;
    changed[i] += 1;
    EXPECT_NE(placement_digest(changed, 0), digest) << i;
  }
}

}  // namespace
}  // namespace dravenil::session::transcript::listing
