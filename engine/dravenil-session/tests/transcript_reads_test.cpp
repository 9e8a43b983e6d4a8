// The transcript reads of an open session (pages, changes, lanes, time
// mapping, diagnostics) and the change of its transcript settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "command_session_fixture.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/settings_change.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/lanes/lane_partition.h"
#include "dravenil-core/transcript/view/changes.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"

namespace dravenil::session::testing {
namespace {

using core::EngineError;
using core::Frames;
using core::SettingName;
using core::SettingsChange;
using dravenil::test::request;

using Mapped = std::vector<std::optional<Frames>>;

class TranscriptReads : public CommandSession {
 protected:
  // Track "a" (300 frames at 100 Hz, words at [0, 50) and [150, 200)) with
  // the stretch [100, 150) cut.
  void SetUp() override {
    CommandSession::SetUp();
    track = add_spoken_track();
    std::vector<core::NewEdit> cut;
    cut.push_back(core::NewEdit{core::NewEdit::CutEdit{core::Cut{Frames{100}, Frames{150}, Frames{0}}}});
    seed_batch(request(0xc0), std::move(cut));
    start();
  }

  // The tokens of one kind in the whole view, cut ones included.
  std::size_t tokens_of(core::TokenKind kind) {
    const auto page = session->view(Frames{0}, Frames{300}, true);
    EXPECT_TRUE(page.has_value());
    if (!page) return 0;
    return static_cast<std::size_t>(
        std::ranges::count(page->tokens, kind, [](const core::Token& token) { return token.kind; }));
  }

  core::TrackId track;
};

TEST_F(TranscriptReads, PagesChangesAndLanesCarryTheRevisionTheyWereReadAt) {
  const core::Revision revision = session->snapshot()->transcript_revision;
  auto page = session->view(Frames{0}, Frames{300}, false);
  ASSERT_TRUE(page.has_value()) << page.error().message();
  EXPECT_EQ(page->revision, revision);
  EXPECT_EQ(std::ranges::count(page->tokens, core::TokenKind::word, [](const core::Token& t) { return t.kind; }), 2);
  EXPECT_EQ(session->view(Frames{10}, Frames{10}, false).error(), EngineError(EngineError::InvalidRange{}));

  auto changes = session->changes(revision);
  ASSERT_TRUE(changes.has_value());
  EXPECT_EQ(changes->revision, revision);
  EXPECT_TRUE(changes->changed.empty());

  auto lanes = session->lanes();
  ASSERT_TRUE(lanes.has_value());
  EXPECT_EQ(lanes->revision, revision);
  ASSERT_NE(lanes->lanes->of_track(track), nullptr);
  // Shared with the epoch, not copied.
  EXPECT_EQ(lanes->lanes.get(), session->lanes()->lanes.get());
}

TEST_F(TranscriptReads, ATranscriptRowShowsItsAlignmentState) {
  // A stored transcript over readable audio, with no pass stored yet, is due.
  const auto snapshot = session->snapshot();
  ASSERT_TRUE(snapshot.has_value());
  ASSERT_EQ(snapshot->transcripts.size(), 1U);
  EXPECT_EQ(snapshot->transcripts[0].alignment, core::TranscriptAlignment{core::TranscriptAlignment::Due{}});
}

TEST_F(TranscriptReads, TimesMapThroughTheCut) {
  const auto output = [&](std::uint64_t frame) { return *session->to_output(Frames{frame}); };
  const auto source = [&](std::uint64_t frame) { return *session->to_source(Frames{frame}); };
  EXPECT_EQ(output(120), std::optional<Frames>());
  EXPECT_EQ(output(200), std::optional<Frames>(Frames{150}));
  EXPECT_EQ(source(150), std::optional<Frames>(Frames{200}));
  EXPECT_EQ(source(250), std::optional<Frames>());
  const std::vector<Frames> sources{Frames{200}, Frames{120}, Frames{0}};
  EXPECT_EQ(*session->to_output_many(sources), (Mapped{Frames{150}, std::nullopt, Frames{0}}));
  EXPECT_EQ(*session->to_output_many({}), Mapped{});
}

TEST_F(TranscriptReads, ReadsAfterCloseHasBegunAreRefused) {
  ASSERT_TRUE(session->close().has_value());
  const EngineError unknown = EngineError::UnknownSession{};
  EXPECT_EQ(session->view(Frames{0}, Frames{300}, false).error(), unknown);
  EXPECT_EQ(session->changes(core::Revision{}).error(), unknown);
  EXPECT_EQ(session->lanes().error(), unknown);
  EXPECT_EQ(session->to_output(Frames{0}).error(), unknown);
  EXPECT_EQ(session->to_output_many({}).error(), unknown);
  EXPECT_EQ(session->to_source(Frames{0}).error(), unknown);
  EXPECT_EQ(session->transcript_diagnostics().error(), unknown);
  EXPECT_EQ(session->settings(request(1), SettingsChange{}).error(), unknown);
}

TEST_F(TranscriptReads, DiagnosticsReadTheCountersAndTheOrphans) {
  core().shared().counters.skipped_runs.fetch_add(2);
  core().shared().counters.trimmed_words.fetch_add(7);
  auto diagnostics = session->transcript_diagnostics();
  ASSERT_TRUE(diagnostics.has_value());
  EXPECT_EQ(*diagnostics, (transcript::TranscriptDiagnostics{7, 0, 0, 2, 0}));
}

TEST_F(TranscriptReads, ThePausesFollowTheNewSettings) {
  // The gaps between and after the words are 100 frames long.
  EXPECT_GT(tokens_of(core::TokenKind::pause), 0U);
  SettingsChange longer;
  longer.long_pause = Frames{101};
  auto changed = session->settings(request(1), longer);
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_EQ(changed->settings.long_pause, Frames{101});
  EXPECT_EQ(tokens_of(core::TokenKind::pause), 0U);
  EXPECT_EQ(tokens_of(core::TokenKind::word), 2U);
}

// Settings at 48 kHz in a project with no tracks yet.
class TranscriptSettings : public CommandSession {
 protected:
  void start_at(std::optional<std::uint32_t> rate) {
    if (rate) {
      open->rate = core::SampleRate{*rate};
    } else {
      open->rate.reset();
    }
    start();
  }

  db::StoredSettings stored() {
    auto loaded = with_open([](Open& state) { return db::settings::load_settings(state.db.conn()); });
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    return loaded ? *loaded : db::StoredSettings{};
  }
  db::StoredSettings in_memory() {
    return with_open([](Open& state) { return state.settings; });
  }

  static SettingsChange durations(std::optional<std::uint64_t> gap, std::optional<std::uint64_t> pause) {
    SettingsChange change;
    if (gap) change.natural_gap = Frames{*gap};
    if (pause) change.long_pause = Frames{*pause};
    return change;
  }
};

TEST_F(TranscriptSettings, DurationsAreCheckedAtTheRate) {
  start_at(48000);
  struct Case {
    std::optional<std::uint64_t> gap;
    std::optional<std::uint64_t> pause;
    std::optional<SettingName> refused;
  };
  const std::vector<Case> cases{
      {7200, 24000, std::nullopt},
      {7200, 23999, SettingName::long_pause},
      {96001, 200000, SettingName::natural_gap},
      {96000, 200000, std::nullopt},
      {48000, 48960, SettingName::long_pause},
      {48000, 48961, std::nullopt},
      {std::nullopt, 1440001, SettingName::long_pause},
      {0, 1440000, std::nullopt},
  };
  std::uint8_t req = 0;
  for (const auto& c : cases) {
    const db::StoredSettings before = in_memory();
    auto changed = session->settings(request(++req), durations(c.gap, c.pause));
    if (c.refused) {
      ASSERT_FALSE(changed.has_value()) << req;
      EXPECT_EQ(changed.error(), EngineError(EngineError::InvalidSetting{*c.refused})) << req;
      EXPECT_EQ(in_memory(), before) << req;
      EXPECT_EQ(stored(), before) << req;
      continue;
    }
    ASSERT_TRUE(changed.has_value()) << req << ": " << changed.error().message();
    // Both durations are stored explicitly from here on.
    EXPECT_EQ(stored(), in_memory()) << req;
    EXPECT_TRUE(in_memory().natural_gap && in_memory().long_pause) << req;
    if (c.pause) {
      EXPECT_EQ(changed->settings.long_pause, Frames{*c.pause}) << req;
    }
  }
}

TEST_F(TranscriptSettings, WithoutARateOnlyTheOtherFieldsChange) {
  start_at(std::nullopt);
  SettingsChange locale;
  locale.default_locale = *core::Locale::make("fr-CA");
  locale.discourse_fillers = true;
  locale.default_engine = core::Engine::whisper;
  auto changed = session->settings(request(1), locale);
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_EQ(changed->settings.default_engine, core::Engine::whisper);
  EXPECT_EQ(stored().default_engine, core::Engine::whisper);
  EXPECT_EQ(stored().default_locale, "fr-CA");
  EXPECT_TRUE(stored().discourse_fillers);
  EXPECT_FALSE(stored().natural_gap.has_value());
  EXPECT_FALSE(stored().long_pause.has_value());

  EXPECT_EQ(session->settings(request(2), durations(7200, 72000)).error(),
            EngineError(EngineError::InvalidSetting{SettingName::natural_gap}));
  EXPECT_EQ(session->settings(request(3), durations(std::nullopt, 72000)).error(),
            EngineError(EngineError::InvalidSetting{SettingName::long_pause}));
  EXPECT_EQ(stored(), in_memory());
}

TEST_F(TranscriptSettings, ARepeatedRequestWritesNothing) {
  start_at(48000);
  ASSERT_TRUE(session->settings(request(1), durations(7200, 24000)).has_value());
  auto again = session->settings(request(1), durations(9600, 96000));
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->settings.long_pause, Frames{24000});
  EXPECT_EQ(stored().long_pause, Frames{24000});
  EXPECT_EQ(count("SELECT count(*) FROM requests WHERE kind = 'settings'"), 1);
  ASSERT_TRUE(session->create_participant(request(2), "Ann", "").has_value());
  EXPECT_EQ(session->settings(request(2), SettingsChange{}).error(),
            EngineError(EngineError::RequestIdReused{request(2)}));
}

}  // namespace
}  // namespace dravenil::session::testing
