#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/sources.h"

namespace dravenil::session::companions {
namespace {

const core::TrackId kHost = *core::TrackId::parse("0a000000-0000-5000-8000-000000000001");
const core::TrackId kGuest = *core::TrackId::parse("0a000000-0000-5000-8000-000000000002");
const core::TranscriptId kTranscript = *core::TranscriptId::parse("0b000000-0000-4000-8000-000000000001");
const core::SpeakerRunId kRun = *core::SpeakerRunId::parse("0c000000-0000-4000-8000-000000000001");
const core::ParticipantId kAnn = *core::ParticipantId::parse("0d000000-0000-4000-8000-000000000001");

TEST(CompanionSources, FnvOneAOfKnownTexts) {
  EXPECT_EQ(fnv1a(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cULL);
}

TEST(CompanionSources, HashesOneCompactDocument) {
  EXPECT_EQ(fingerprint({}, {}, {}), fnv1a("[[],[],[]]"));

  const std::vector<SourceTrack> tracks = {{kHost, kTranscript, kRun}, {kGuest, std::nullopt, std::nullopt}};
  const std::vector<std::uint64_t> stamps = {9, 2};
  const std::vector<SourceParticipant> participants = {{kAnn, "Ann \"A\""}};
  const std::string text =
      "[[[\"0a000000-0000-5000-8000-000000000001\",\"0b000000-0000-4000-8000-000000000001\","
      "\"0c000000-0000-4000-8000-000000000001\"],[\"0a000000-0000-5000-8000-000000000002\",null,null]],"
      "[2,9],[[\"0d000000-0000-4000-8000-000000000001\",\"Ann \\\"A\\\"\"]]]";
  EXPECT_EQ(fingerprint(tracks, stamps, participants), fnv1a(text));
}

TEST(CompanionSources, MovesWithEverySourceButTheStampOrder) {
  const std::vector<SourceTrack> tracks = {{kHost, kTranscript, std::nullopt}, {kGuest, std::nullopt, std::nullopt}};
  const std::vector<std::uint64_t> stamps = {1, 5};
  const std::vector<SourceParticipant> ann = {{kAnn, "Ann"}};
  const auto base = fingerprint(tracks, stamps, ann);

  const std::vector<SourceTrack> swapped = {tracks[1], tracks[0]};
  const std::vector<SourceTrack> rebound = {{kHost, kTranscript, kRun}, tracks[1]};
  const std::vector<SourceTrack> untranscribed = {{kHost, std::nullopt, std::nullopt}, tracks[1]};
  const std::vector<SourceParticipant> renamed = {{kAnn, "Anne"}};
  EXPECT_NE(fingerprint(swapped, stamps, ann), base);
  EXPECT_NE(fingerprint(rebound, stamps, ann), base);
  EXPECT_NE(fingerprint(untranscribed, stamps, ann), base);
  EXPECT_NE(fingerprint(tracks, stamps, renamed), base);
  EXPECT_NE(fingerprint(tracks, std::vector<std::uint64_t>{1, 6}, ann), base);
  EXPECT_EQ(fingerprint(tracks, std::vector<std::uint64_t>{5, 1}, ann), base);
}

}  // namespace
}  // namespace dravenil::session::companions
