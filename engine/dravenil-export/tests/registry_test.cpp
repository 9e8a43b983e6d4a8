#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dravenil-export/registry.h"

namespace dravenil::exporting {
namespace {

const core::Uuid kSession = core::Uuid::random();

Fingerprint wav_to(const std::string& destination, core::Uuid session = kSession) {
  return Fingerprint{Fingerprint::Wav{destination, session, RenderScope::mix(), BitDepth::int24}};
}

// A start that counts its calls and hands out fresh states.
struct Starter {
  int calls = 0;
  registry::StartOnce<int> start() {
    return [this]() -> core::Result<std::shared_ptr<JobState<int>>> {
      ++calls;
      return std::make_shared<JobState<int>>();
    };
  }
};

TEST(ExportRegistry, ARepeatedRequestRejoinsItsJobEvenOnceSettled) {
  const auto id = core::RequestId::make();
  Starter starter;
  auto first = registry::start_once<int>(id, wav_to("out/mix.wav"), starter.start());
  ASSERT_TRUE(first.has_value());
  (*first)->settle(5);
  auto again = registry::start_once<int>(id, wav_to("out//mix.wav/"), starter.start());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);
  EXPECT_EQ((*again)->outcome(), std::optional<core::Result<int>>(5));
  EXPECT_EQ(starter.calls, 1);
}

TEST(ExportRegistry, AnIdUsedForAnythingElseIsRefused) {
  const auto id = core::RequestId::make();
  Starter starter;
  ASSERT_TRUE(registry::start_once<int>(id, wav_to("out/mix.wav"), starter.start()).has_value());

  struct Case {
    const char* what;
    Fingerprint fingerprint;
  };
  const Case cases[] = {
      {"another destination", wav_to("out/other.wav")},
      {"an unresolved parent", wav_to("out/../out/mix.wav")},
      {"another session", wav_to("out/mix.wav", core::Uuid::random())},
      {"another kind", Fingerprint{Fingerprint::Measure{kSession, core::Channels::stereo}}},
  };
  for (const auto& c : cases) {
    auto refused = registry::start_once<int>(id, c.fingerprint, starter.start());
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error(), core::EngineError(core::EngineError::RequestIdReused{id})) << c.what;
  }
  // The same request expecting another result type names another job.
  auto other_type = registry::start_once<double>(id, wav_to("out/mix.wav"), [] {
    return core::Result<std::shared_ptr<JobState<double>>>(std::make_shared<JobState<double>>());
  });
  EXPECT_FALSE(other_type.has_value());
  EXPECT_EQ(starter.calls, 1);
}

TEST(ExportRegistry, AFailedStartLeavesTheIdFree) {
  const auto id = core::RequestId::make();
  auto failed = registry::start_once<int>(id, wav_to("out/mix.wav"), [] {
    return core::Result<std::shared_ptr<JobState<int>>>(std::unexpected(core::EngineError::UnknownSession{}));
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().is<core::EngineError::UnknownSession>());
  Starter starter;
  EXPECT_TRUE(registry::start_once<int>(id, wav_to("out/mix.wav"), starter.start()).has_value());
  EXPECT_EQ(starter.calls, 1);
}

TEST(ExportRegistry, AStreamStartsOncePerIdAndATimelineCompilesEachTime) {
  const auto stream_id = core::RequestId::make();
  const Fingerprint stream{Fingerprint::Stream{kSession}};
  auto started = registry::start_unique<int>(stream_id, stream, [] { return core::Result<int>(1); });
  ASSERT_TRUE(started.has_value());
  auto twice = registry::start_unique<int>(stream_id, stream, [] { return core::Result<int>(2); });
  ASSERT_FALSE(twice.has_value());
  EXPECT_TRUE(twice.error().is<core::EngineError::RequestIdReused>());
  // A stream's id is taken for every other kind too.
  Starter starter;
  EXPECT_FALSE(registry::start_once<int>(stream_id, wav_to("out/mix.wav"), starter.start()).has_value());

  const auto timeline_id = core::RequestId::make();
  const Fingerprint timeline{Fingerprint::Timeline{kSession}};
  int compiles = 0;
  auto compile = [&compiles] { return core::Result<int>(++compiles); };
  EXPECT_EQ(registry::start_owned<int>(timeline_id, timeline, compile), core::Result<int>(1));
  EXPECT_EQ(registry::start_owned<int>(timeline_id, timeline, compile), core::Result<int>(2));
  auto elsewhere =
      registry::start_owned<int>(timeline_id, Fingerprint{Fingerprint::Timeline{core::Uuid::random()}}, compile);
  EXPECT_FALSE(elsewhere.has_value());
  EXPECT_EQ(compiles, 2);
}

TEST(ExportRegistry, InsertingUnderAPresentIdHandsBackThePreviousEntry) {
  const auto id = core::RequestId::make();
  auto jobs = registry::lock_jobs();
  auto first = std::make_shared<int>(1);
  EXPECT_FALSE(registry::insert(jobs, id, registry::Entry{wav_to("a.wav"), first, typeid(int)}).has_value());
  auto previous = registry::insert(jobs, id, registry::Entry{wav_to("b.wav"), std::make_shared<int>(2), typeid(int)});
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->job, first);
  EXPECT_TRUE(jobs.map.at(id).fingerprint == wav_to("b.wav"));
}

}  // namespace
}  // namespace dravenil::exporting
