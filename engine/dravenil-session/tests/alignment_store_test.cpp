#include "transcript/alignment_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dravenil-core/transcript/alignment/alignment_profile.h"

namespace dravenil::session::transcript::alignment::state {
namespace {

using core::AlignmentFailure;
using core::TranscriptAlignment;

const core::TrackId kHost = *core::TrackId::parse("a0000000-0000-4000-8000-000000000001");
const core::TranscriptId kFirst = *core::TranscriptId::parse("c0000000-0000-4000-8000-000000000001");
const core::TranscriptId kSecond = *core::TranscriptId::parse("c0000000-0000-4000-8000-000000000002");

core::ContentHash hash_of(std::uint8_t byte) {
  core::ContentHash::Bytes bytes{};
  bytes.fill(byte);
  return core::ContentHash(bytes);
}

const Source kSource{hash_of(1), kHost, kFirst};
// The same track and transcript over other media content.
const Source kOtherMedia{hash_of(2), kHost, kFirst};

struct PassSpec {
  std::uint64_t seq;
  core::transcript::alignment::PassKind kind = core::transcript::alignment::PassKind::whole;
  std::optional<AlignmentFailure> outcome = std::nullopt;
  bool retried = false;
  std::string_view profile = core::transcript::alignment::profile::plain;
  Source source = kSource;
};

core::StoredPass pass(const PassSpec& spec) {
  core::StoredPass made;
  made.profile = std::string(spec.profile);
  made.content_hash = spec.source.content_hash;
  made.track_id = spec.source.track;
  made.transcript_id = spec.source.transcript;
  made.created_seq = spec.seq;
  made.kind = spec.kind;
  made.outcome = spec.outcome;
  made.retried = spec.retried;
  return made;
}

TEST(TranscriptAlignmentState, FromTheStoredPasses) {
  const TranscriptAlignment none{TranscriptAlignment::None{}};
  const TranscriptAlignment due{TranscriptAlignment::Due{}};
  const TranscriptAlignment ready{TranscriptAlignment::Ready{}};
  auto failed = [](AlignmentFailure f) { return TranscriptAlignment{TranscriptAlignment::Failed{f}}; };
  const struct {
    std::string name;
    std::vector<PassSpec> passes;
    bool failed_here;
    std::optional<Source> current;
    TranscriptAlignment expected;
  } cases[] = {
      {"no source (no transcript, not ready)", {{.seq = 1}}, false, std::nullopt, none},
      {"no pass yet", {}, false, kSource, due},
      {"a stored whole pass", {{.seq = 1}}, false, kSource, ready},
      {"a stored whole pass under the late profile",
       {{.seq = 1, .profile = core::transcript::alignment::profile::late_2s}},
       false,
       kSource,
       ready},
      {"a whole pass of an unknown profile", {{.seq = 1, .profile = "someone-else/ctc"}}, false, kSource, due},
      {"only a window pass", {{.seq = 1, .kind = core::transcript::alignment::PassKind::window}}, false, kSource, due},
      {"a whole pass of other media", {{.seq = 1, .source = kOtherMedia}}, false, kSource, due},
      {"a stored whole pass beats a later failure",
       {{.seq = 1}, {.seq = 2, .outcome = AlignmentFailure::model_output_invalid}},
       false,
       kSource,
       ready},
      {"unusable model output stays failed",
       {{.seq = 1, .outcome = AlignmentFailure::model_output_invalid}},
       false,
       kSource,
       failed(AlignmentFailure::model_output_invalid)},
      {"an engine error met twice stays failed",
       {{.seq = 1, .outcome = AlignmentFailure::engine_error, .retried = true}},
       false,
       kSource,
       failed(AlignmentFailure::engine_error)},
      {"a first engine error, this session",
       {{.seq = 1, .outcome = AlignmentFailure::engine_error}},
       true,
       kSource,
       failed(AlignmentFailure::engine_error)},
      {"a first engine error, reopened", {{.seq = 1, .outcome = AlignmentFailure::engine_error}}, false, kSource, due},
      {"model unavailable, this session",
       {{.seq = 1, .outcome = AlignmentFailure::model_unavailable}},
       true,
       kSource,
       failed(AlignmentFailure::model_unavailable)},
      {"model unavailable, reopened",
       {{.seq = 1, .outcome = AlignmentFailure::model_unavailable}},
       false,
       kSource,
       due},
      {"lease revoked, reopened", {{.seq = 1, .outcome = AlignmentFailure::lease_revoked}}, false, kSource, due},
      {"the latest failure decides",
       {{.seq = 4, .outcome = AlignmentFailure::lease_revoked},
        {.seq = 3, .outcome = AlignmentFailure::model_output_invalid}},
       false,
       kSource,
       due},
      {"a failure under an unknown profile says nothing",
       {{.seq = 1, .outcome = AlignmentFailure::model_output_invalid, .profile = "old"}},
       false,
       kSource,
       due},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlignmentStore store;
    for (const PassSpec& spec : c.passes) store.passes.push_back(pass(spec));
    if (c.failed_here) store.failed_here.insert(kSource);
    EXPECT_EQ(transcript_alignment(store, c.current), c.expected);
  }
}

TEST(AlignmentStorePrune, AWholePassReplacesEveryEarlierPassOfItsTranscript) {
  AlignmentStore store;
  store.passes = {pass({.seq = 3}), pass({.seq = 4, .kind = core::transcript::alignment::PassKind::window}),
                  pass({.seq = 5, .outcome = AlignmentFailure::engine_error}),
                  pass({.seq = 6, .source = Source{hash_of(1), kHost, kSecond}}), pass({.seq = 7})};
  store.failed_here = {kSource, Source{hash_of(1), kHost, kSecond}};
  store.prune(kFirst, 7);
  ASSERT_EQ(store.passes.size(), 2u);
  EXPECT_EQ(store.passes[0].created_seq, 6u);
  EXPECT_EQ(store.passes[1].created_seq, 7u);
  EXPECT_EQ(store.failed_here, (std::unordered_set<Source>{Source{hash_of(1), kHost, kSecond}}));
  EXPECT_EQ(store.generation, 1u);

  // A replaced transcript keeps nothing.
  store.prune(kFirst, std::nullopt);
  ASSERT_EQ(store.passes.size(), 1u);
  EXPECT_EQ(store.passes[0].transcript_id, kSecond);
  EXPECT_EQ(store.generation, 2u);
}

}  // namespace
}  // namespace dravenil::session::transcript::alignment::state
