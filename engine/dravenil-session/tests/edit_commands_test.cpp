#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/edit_append.h"
#include "db/edits.h"
#include "db/participants.h"
#include "db/requests.h"
#include "db/statement.h"
#include "db_fixture.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-audio/transport/transport.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-session/edits/commands.h"
#include "dravenil-session/edits/cursor.h"
#include "dravenil-session/session/session.h"
#include "dravenil-testing/ids.h"
#include "edits/audio.h"
#include "participant_ids.h"
#include "session/core.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"
#include "transcript/commit.h"

namespace dravenil::session {
namespace {

using core::CutHint;
using core::EngineError;
using core::Frames;
using edits::CutCommand;
using edits::NudgeCommand;
using edits::NudgeFade;
using testing::kSessionId;

constexpr std::uint32_t kRate = 16000;
constexpr std::uint64_t kTrackFrames = 20 * kRate;

using dravenil::test::cut_id;
using dravenil::test::request;

// Speech-like audio: one second of tone, half a second of silence, repeated.
std::vector<float> bursts(std::uint64_t frames, double hz) {
  std::vector<float> samples(frames, 0.0F);
  for (std::uint64_t i = 0; i < frames; ++i) {
    if (i % (3 * kRate / 2) < kRate) samples[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * hz * i / kRate));
  }
  return samples;
}

void write_samples(const std::filesystem::path& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

struct TrackSpec {
  std::string content;
  std::uint64_t frames = kTrackFrames;
  bool ready = true;
};

class EditCommands : public ::testing::Test {
 protected:
  void SetUp() override { start({TrackSpec{"host"}, TrackSpec{"guest"}}); }

  void start(const std::vector<TrackSpec>& specs, bool with_rate = true) {
    session.reset();
    package = dir / ("p" + std::to_string(++made) + ".dravenil");
    testing::make_package(package);
    auto open = testing::open_state(package);
    ASSERT_TRUE(open.has_value());
    double hz = 220.0;
    for (const auto& spec : specs) {
      Track track{testing::imported_row(spec.content, spec.frames), core::TrackState{}, nullptr};
      if (spec.ready) {
        const auto file = dir / (spec.content + std::to_string(made) + ".f32");
        write_samples(file, bursts(spec.frames, hz));
        auto cache = audio::TrackCache::open_at(file, track.id(), spec.frames);
        ASSERT_TRUE(cache.has_value()) << cache.error().message();
        track.cache = std::make_shared<const audio::TrackCache>(std::move(*cache));
        track.state = core::TrackState{core::TrackState::Ready{}};
        files.push_back(file);
      }
      open->tracks.push_back(std::move(track));
      hz *= 1.5;
    }
    if (with_rate) open->rate = core::SampleRate{kRate};
    auto core = Core::make(package, true, false, kSessionId, std::move(*open));
    ASSERT_TRUE(core.has_value()) << core.error().message();
    session = Session::make(std::move(*core));
  }

  Core& core() { return session->core(); }

  template <class Body>
  auto with_open(Body&& body) {
    auto held = core().command();
    return body(*core().state(held));
  }

  std::int64_t count(std::string_view sql) {
    return with_open([&](Open& open) { return testing::scalar(open.db.conn(), sql); });
  }
  std::int64_t edit_rows() { return count("SELECT count(*) FROM edits"); }

  core::Result<edits::EditOutcome> cut(int req, int id, std::uint64_t start, std::uint64_t end,
                                       CutHint hint = CutHint::exact,
                                       std::optional<core::ProtectBounds> bounds = std::nullopt) {
    return edits::cut(core(), CutCommand{request(req), cut_id(id), Frames{start}, Frames{end}, hint, bounds});
  }

  void store_request(const core::RequestId& id, std::string_view kind) {
    with_open([&](Open& open) {
      auto tx = open.db.transaction();
      ASSERT_TRUE(tx.has_value());
      ASSERT_TRUE(db::requests::insert_request_json(*tx, id, kind, "{}").has_value());
      ASSERT_TRUE(tx->commit().has_value());
    });
  }

  // What the nudge refusals start from: cut 1 at 3..4 s, cut 2 made and
  // removed, cut 3 at 12..13 s; four edit rows.
  void make_nudge_ground() {
    ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
    ASSERT_TRUE(cut(2, 2, 8 * kRate, 9 * kRate).has_value());
    ASSERT_TRUE(edits::remove(core(), request(3), cut_id(2)).has_value());
    ASSERT_TRUE(cut(4, 3, 12 * kRate, 13 * kRate).has_value());
  }

  // From now on every write of `event` drags a large request row in with it,
  // and the database may not grow: the write fails as on a full disk.
  void fill_disk_after(std::string_view event) {
    with_open([&](Open& open) {
      testing::exec(open.db.conn(), fmt::format("CREATE TRIGGER bloat AFTER {} BEGIN "
                                                "INSERT INTO requests (request_id, kind, result) "
                                                "VALUES ('bloat', 'x', printf('%.*c', 200000, 'x')); END;",
                                                event));
      const auto pages = testing::scalar(open.db.conn(), "PRAGMA page_count");
      testing::exec(open.db.conn(), fmt::format("PRAGMA max_page_count = {}", pages));
    });
  }

  // Records `edits` as one batch under request `req` and commits it the way
  // the transcript-side commands do, then reflects.
  void record_batch(int req, std::vector<core::NewEdit> edits) {
    with_open([&](Open& open) {
      core::PendingRecording pending(open.history);
      auto recorded = open.history.record_batch(request(req), std::move(edits));
      ASSERT_TRUE(recorded.has_value()) << recorded.error().message();
      ASSERT_TRUE(recorded->append.has_value());
      auto committed = transcript::commit::commit(open, std::nullopt, recorded->append);
      ASSERT_TRUE(committed.has_value()) << committed.error().message();
      pending.keep();
      (void)core().reflect_with(open, true, false);
    });
  }

  static NudgeFade fixed(std::uint64_t fade) { return NudgeFade{NudgeFade::Fixed{Frames{fade}}}; }

  struct NudgeCase {
    const char* name;
    NudgeCommand command;
    EngineError expected;
  };

  // Each nudge is refused with its error, and the ground's rows stay as they were.
  void expect_refused(std::span<const NudgeCase> cases) {
    for (const auto& c : cases) {
      auto refused = edits::nudge(core(), c.command);
      ASSERT_FALSE(refused.has_value()) << c.name;
      EXPECT_EQ(refused.error(), c.expected) << c.name;
    }
    EXPECT_EQ(edit_rows(), 4);
  }

  testing::TempDir dir;
  std::filesystem::path package;
  std::vector<std::filesystem::path> files;
  std::shared_ptr<Session> session;
  int made = 0;
};

TEST_F(EditCommands, CutIsPlacedStoredAndPublished) {
  auto done = cut(1, 1, 3 * kRate, 4 * kRate);
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_EQ(done->edit_id, core::EditId{1});
  EXPECT_EQ(done->cut.start, Frames{3 * kRate});
  EXPECT_EQ(done->cut.end, Frames{4 * kRate});
  EXPECT_LE(done->cut.fade, Frames{kRate});

  ASSERT_EQ(done->snapshot.cuts.size(), 1u);
  EXPECT_EQ(done->snapshot.cuts[0].cut_id, cut_id(1));
  EXPECT_EQ(done->snapshot.out_len, Frames{kTrackFrames - kRate});
  EXPECT_EQ(core().snapshot_now().cuts, done->snapshot.cuts);

  EXPECT_EQ(edit_rows(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'cut' AND seq = 1 AND superseded_by_seq IS NULL"), 1);
  EXPECT_EQ(count("SELECT cursor FROM session"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM requests"), 0);

  // What was written reads back as the history in memory.
  with_open([&](Open& open) {
    auto rows = db::edits::load_edits(open.db.conn());
    ASSERT_TRUE(rows.has_value()) << rows.error().message();
    auto loaded = core::History::from_rows(std::move(*rows), core::EditId{1});
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    EXPECT_EQ(loaded->active_cuts(), open.history.active_cuts());
  });
}

TEST_F(EditCommands, AsrCutMovesItsEdgesIntoTheQuiet) {
  // Tone from 0 to 1 s and from 1.5 to 2.5 s; the cut is asked inside the gap's edges.
  auto done = cut(1, 1, kRate - kRate / 20, 3 * kRate / 2 + kRate / 20, CutHint::asr);
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_GE(done->cut.start, Frames{kRate - kRate / 10});
  EXPECT_LE(done->cut.end, Frames{3 * kRate / 2 + kRate / 10});
}

TEST_F(EditCommands, RepeatedCutsAnswerWithWhatWasRecorded) {
  auto first = cut(1, 1, 3 * kRate, 4 * kRate);
  ASSERT_TRUE(first.has_value()) << first.error().message();

  // Same request and cut, another range: the recorded cut, nothing written.
  auto again = cut(1, 1, 6 * kRate, 7 * kRate);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->edit_id, first->edit_id);
  EXPECT_EQ(again->cut, first->cut);

  // A fresh request for a cut id that is already active: that cut, unchanged.
  auto active = cut(2, 1, 8 * kRate, 9 * kRate);
  ASSERT_TRUE(active.has_value()) << active.error().message();
  EXPECT_EQ(active->edit_id, first->edit_id);
  EXPECT_EQ(active->cut, first->cut);
  EXPECT_EQ(edit_rows(), 1);

  // The request id of the cut cannot name another cut.
  auto other = cut(1, 2, 8 * kRate, 9 * kRate);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), EngineError(EngineError::RequestIdReused{request(1)}));

  // Once removed, the cut id cannot be cut again.
  ASSERT_TRUE(edits::remove(core(), request(3), cut_id(1)).has_value());
  auto removed = cut(4, 1, 3 * kRate, 4 * kRate);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), EngineError(EngineError::CutNotActive{cut_id(1)}));
  EXPECT_EQ(edit_rows(), 2);
}

TEST_F(EditCommands, RequestIdStoredByAnotherCommandIsRefused) {
  store_request(request(9), "cut_tokens");
  auto refused_cut = cut(9, 1, 3 * kRate, 4 * kRate);
  auto refused_nudge =
      edits::nudge(core(), NudgeCommand{request(9), cut_id(1), Frames{0}, Frames{2}, NudgeFade{NudgeFade::Auto{}}});
  auto refused_remove = edits::remove(core(), request(9), cut_id(1));
  const EngineError reused = EngineError::RequestIdReused{request(9)};
  for (const EngineError* error :
       {refused_cut ? nullptr : &refused_cut.error(), refused_nudge ? nullptr : &refused_nudge.error(),
        refused_remove ? nullptr : &refused_remove.error()}) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, reused);
  }
  EXPECT_EQ(edit_rows(), 0);
}

TEST_F(EditCommands, CutChecksRunInOrderAndWriteNothing) {
  ASSERT_TRUE(cut(1, 1, 10 * kRate, 11 * kRate).has_value());
  const core::ProtectBounds bounds{Frames{2 * kRate}, Frames{5 * kRate}};
  struct Case {
    const char* name;
    std::uint64_t start, end;
    CutHint hint;
    std::optional<core::ProtectBounds> bounds;
    EngineError expected;
  };
  const Case cases[] = {
      {"empty range", 4 * kRate, 4 * kRate, CutHint::exact, std::nullopt, EngineError::InvalidRange{}},
      {"past the session", 19 * kRate, 21 * kRate, CutHint::exact, std::nullopt, EngineError::InvalidRange{}},
      {"meets an active cut", 9 * kRate, 10 * kRate + 1, CutHint::exact, std::nullopt, EngineError::CutOutOfRange{}},
      {"leaves its bounds", kRate, 3 * kRate, CutHint::protect, bounds, EngineError::CutOutOfRange{}},
      {"protect without bounds", 3 * kRate, 4 * kRate, CutHint::protect, std::nullopt, EngineError::InvalidRange{}},
  };
  for (const auto& c : cases) {
    auto refused = cut(2, 2, c.start, c.end, c.hint, c.bounds);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error(), c.expected) << c.name;
  }
  EXPECT_EQ(edit_rows(), 1);

  auto fitted = cut(3, 3, 3 * kRate, 4 * kRate, CutHint::protect, bounds);
  ASSERT_TRUE(fitted.has_value()) << fitted.error().message();
  EXPECT_GE(fitted->cut.start, bounds.lo);
  EXPECT_LE(fitted->cut.end, bounds.hi);
}

TEST_F(EditCommands, CutNeedsEveryTrackReadyBeforeAnyRangeCheck) {
  start({TrackSpec{"host"}, TrackSpec{"guest", kTrackFrames, false}});
  const core::TrackId guest = testing::imported_row("guest", kTrackFrames).id;
  auto refused = cut(1, 1, 5 * kRate, 2 * kRate);  // a reversed range, too
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::TrackNotReady{guest}));
}

TEST_F(EditCommands, CutWithoutSessionRateIsInvalidRange) {
  start({TrackSpec{"host"}}, /*with_rate=*/false);
  auto refused = cut(1, 1, 3 * kRate, 4 * kRate);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::InvalidRange{}));
}

TEST_F(EditCommands, UnreadableCacheTakesTheTrackOffline) {
  // The guest's cache loses its samples after it was opened.
  std::filesystem::resize_file(files[1], 0);
  auto refused = cut(1, 1, 3 * kRate, 4 * kRate);
  ASSERT_FALSE(refused.has_value());
  const core::TrackId guest = testing::imported_row("guest", kTrackFrames).id;
  EXPECT_EQ(refused.error(), EngineError(EngineError::CacheUnreadable{guest}));
  EXPECT_EQ(edit_rows(), 0);

  const auto shown = core().snapshot_now();
  ASSERT_EQ(shown.tracks.size(), 2u);
  EXPECT_EQ(shown.tracks[0].state, core::TrackState{core::TrackState::Ready{}});
  EXPECT_EQ(
      shown.tracks[1].state,
      (core::TrackState{core::TrackState::Offline{fmt::format("cache of track {} is unreadable", guest.to_string())}}));
  with_open([&](Open& open) { EXPECT_EQ(open.tracks[1].cache, nullptr); });

  // With the track offline every later cut waits for it.
  auto waiting = cut(2, 2, 3 * kRate, 4 * kRate);
  ASSERT_FALSE(waiting.has_value());
  EXPECT_EQ(waiting.error(), EngineError(EngineError::TrackNotReady{guest}));
}

// A cache that fails under a command stops playback: what plays would
// otherwise go on without the track that just went offline.
TEST_F(EditCommands, AnUnreadableCachePausesPlayback) {
  const auto transport_state = [&] { return with_open([](Open& open) { return open.transport->position().state; }); };
  // The output engine never starts, so nothing but the command reads the caches.
  with_open([](Open& open) { ASSERT_TRUE(open.transport->play().has_value()); });
  ASSERT_EQ(transport_state(), audio::TransportState::buffering);
  std::filesystem::resize_file(files[1], 0);
  auto refused = cut(1, 1, 3 * kRate, 4 * kRate);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<EngineError::CacheUnreadable>());
  EXPECT_EQ(transport_state(), audio::TransportState::paused);
}

TEST_F(EditCommands, NudgeMovesAnActiveCut) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  const NudgeCommand fixed{request(2), cut_id(1), Frames{3 * kRate - 800}, Frames{4 * kRate + 800},
                           NudgeFade{NudgeFade::Fixed{Frames{320}}}};
  auto nudged = edits::nudge(core(), fixed);
  ASSERT_TRUE(nudged.has_value()) << nudged.error().message();
  EXPECT_EQ(nudged->edit_id, core::EditId{2});
  EXPECT_EQ(nudged->cut, (core::Cut{Frames{3 * kRate - 800}, Frames{4 * kRate + 800}, Frames{320}}));
  ASSERT_EQ(nudged->snapshot.cuts.size(), 1u);
  EXPECT_EQ(nudged->snapshot.cuts[0].start, Frames{3 * kRate - 800});
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'nudge'"), 1);
  EXPECT_EQ(count("SELECT cursor FROM session"), 2);

  // The same request again answers with the nudge and writes nothing.
  auto again = edits::nudge(core(), fixed);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->edit_id, nudged->edit_id);
  EXPECT_EQ(again->cut, nudged->cut);

  auto chosen = edits::nudge(
      core(), NudgeCommand{request(3), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, NudgeFade{NudgeFade::Auto{}}});
  ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
  EXPECT_EQ(chosen->cut.start, Frames{3 * kRate});
  EXPECT_EQ(chosen->cut.fade.value % 2, 0u);
  EXPECT_EQ(edit_rows(), 3);
}

TEST_F(EditCommands, NudgeRefusals) {
  ASSERT_NO_FATAL_FAILURE(make_nudge_ground());
  const NudgeCase cases[] = {
      {"reversed range",
       {request(10), cut_id(1), Frames{4 * kRate}, Frames{3 * kRate}, fixed(0)},
       EngineError::InvalidRange{}},
      {"past the session",
       {request(10), cut_id(1), Frames{3 * kRate}, Frames{kTrackFrames + 1}, fixed(0)},
       EngineError::InvalidRange{}},
      {"fade longer than the range",
       {request(10), cut_id(1), Frames{3 * kRate}, Frames{3 * kRate + 10}, fixed(12)},
       EngineError::InvalidFade{}},
      {"odd fade",
       {request(10), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, fixed(11)},
       EngineError::InvalidFade{}},
      {"meets another cut",
       {request(10), cut_id(1), Frames{3 * kRate}, Frames{12 * kRate + 1}, fixed(0)},
       EngineError::CutOutOfRange{}},
      {"removed cut",
       {request(10), cut_id(2), Frames{8 * kRate}, Frames{9 * kRate}, fixed(0)},
       EngineError::CutNotActive{cut_id(2)}},
      {"unknown cut",
       {request(10), cut_id(7), Frames{8 * kRate}, Frames{9 * kRate}, fixed(0)},
       EngineError::UnknownCut{}},
      {"request of a cut",
       {request(1), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, fixed(0)},
       EngineError::RequestIdReused{request(1)}},
  };
  expect_refused(cases);
}

// An odd fixed fade is no fade: it is refused as the command is read, before
// the session, the request id, the cut or the range are looked at. Every other
// check keeps its order, an over-long fade before an overlap.
TEST_F(EditCommands, NudgeChecksRunInOrder) {
  ASSERT_NO_FATAL_FAILURE(make_nudge_ground());
  const NudgeFade automatic{NudgeFade::Auto{}};
  const NudgeCase cases[] = {
      {"reversed range, odd fade",
       {request(10), cut_id(1), Frames{4 * kRate}, Frames{3 * kRate}, fixed(11)},
       EngineError::InvalidFade{}},
      {"reversed range, even fade",
       {request(10), cut_id(1), Frames{4 * kRate}, Frames{3 * kRate}, fixed(10)},
       EngineError::InvalidRange{}},
      {"reversed range, automatic fade",
       {request(10), cut_id(1), Frames{4 * kRate}, Frames{3 * kRate}, automatic},
       EngineError::InvalidRange{}},
      {"past the session, odd fade",
       {request(10), cut_id(1), Frames{3 * kRate}, Frames{kTrackFrames + 1}, fixed(11)},
       EngineError::InvalidFade{}},
      {"unknown cut, odd fade",
       {request(10), cut_id(7), Frames{8 * kRate}, Frames{9 * kRate}, fixed(11)},
       EngineError::InvalidFade{}},
      {"removed cut, odd fade",
       {request(10), cut_id(2), Frames{8 * kRate}, Frames{9 * kRate}, fixed(11)},
       EngineError::InvalidFade{}},
      {"request of a cut, odd fade",
       {request(1), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, fixed(11)},
       EngineError::InvalidFade{}},
      {"request of a cut, even fade",
       {request(1), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, fixed(10)},
       EngineError::RequestIdReused{request(1)}},
      {"overlap, fade longer than the range",
       {request(10), cut_id(1), Frames{12 * kRate - 10}, Frames{12 * kRate + 10}, fixed(22)},
       EngineError::InvalidFade{}},
      {"overlap, fade that fits",
       {request(10), cut_id(1), Frames{12 * kRate - 10}, Frames{12 * kRate + 10}, fixed(20)},
       EngineError::CutOutOfRange{}},
  };
  expect_refused(cases);

  // Even a closed session is not asked.
  ASSERT_TRUE(session->close().has_value());
  for (const auto& [fade, expected] : {std::pair{fixed(11), EngineError(EngineError::InvalidFade{})},
                                       std::pair{fixed(10), EngineError(EngineError::UnknownSession{})}}) {
    auto refused =
        edits::nudge(core(), NudgeCommand{request(11), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, fade});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), expected);
  }
}

TEST_F(EditCommands, FixedNudgeNeedsNoReadyTrackButAutoDoes) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  // The guest's cache goes away as during a rebuild.
  with_open([&](Open& open) {
    open.tracks[1].state = core::TrackState{core::TrackState::Decoding{}};
    open.tracks[1].cache.reset();
  });
  const core::TrackId guest = testing::imported_row("guest", kTrackFrames).id;
  auto automatic = edits::nudge(
      core(), NudgeCommand{request(2), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate}, NudgeFade{NudgeFade::Auto{}}});
  ASSERT_FALSE(automatic.has_value());
  EXPECT_EQ(automatic.error(), EngineError(EngineError::TrackNotReady{guest}));

  auto fixed = edits::nudge(core(), NudgeCommand{request(3), cut_id(1), Frames{3 * kRate}, Frames{4 * kRate},
                                                 NudgeFade{NudgeFade::Fixed{Frames{64}}}});
  ASSERT_TRUE(fixed.has_value()) << fixed.error().message();
  EXPECT_EQ(fixed->cut.fade, Frames{64});
}

TEST_F(EditCommands, RemoveTakesACutAway) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  // No track needs to be ready.
  with_open([&](Open& open) { open.tracks[0].take_offline("gone"); });

  auto removed = edits::remove(core(), request(2), cut_id(1));
  ASSERT_TRUE(removed.has_value()) << removed.error().message();
  EXPECT_EQ(removed->edit_id, core::EditId{2});
  EXPECT_TRUE(removed->snapshot.cuts.empty());
  EXPECT_EQ(count("SELECT count(*) FROM edits WHERE kind = 'remove'"), 1);

  auto again = edits::remove(core(), request(2), cut_id(1));
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(again->edit_id, removed->edit_id);

  auto twice = edits::remove(core(), request(3), cut_id(1));
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), EngineError(EngineError::CutNotActive{cut_id(1)}));
  auto unknown = edits::remove(core(), request(3), cut_id(5));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), EngineError(EngineError::UnknownCut{}));
  EXPECT_EQ(edit_rows(), 2);
}

TEST_F(EditCommands, DiskFullCommitLeavesEverythingAsItWas) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  const auto before = core().snapshot_now();
  fill_disk_after("INSERT ON edits");

  auto full = cut(2, 2, 8 * kRate, 9 * kRate);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), EngineError(EngineError::InsufficientDiskSpace{4096, 0}));
  auto full_remove = edits::remove(core(), request(3), cut_id(1));
  ASSERT_FALSE(full_remove.has_value());
  EXPECT_EQ(full_remove.error(), EngineError(EngineError::InsufficientDiskSpace{4096, 0}));
  const NudgeCommand nudge{request(4), cut_id(1), Frames{3 * kRate - 800}, Frames{4 * kRate + 800},
                           NudgeFade{NudgeFade::Fixed{Frames{320}}}};
  auto full_nudge = edits::nudge(core(), nudge);
  ASSERT_FALSE(full_nudge.has_value());
  EXPECT_EQ(full_nudge.error(), EngineError(EngineError::InsufficientDiskSpace{4096, 0}));

  EXPECT_EQ(edit_rows(), 1);
  EXPECT_EQ(count("SELECT cursor FROM session"), 1);
  EXPECT_EQ(core().snapshot_now().cuts, before.cuts);
  with_open([&](Open& open) {
    EXPECT_EQ(open.history.rows().size(), 1u);
    ASSERT_EQ(open.history.active().size(), 1u);
    EXPECT_EQ(open.history.active().at(cut_id(1)).edit_id, core::EditId{1});
    EXPECT_EQ(open.history.check_cut(request(2), cut_id(2)), core::Result<std::optional<core::EditedCut>>{});
  });
}

TEST_F(EditCommands, ClosedSessionRefusesEveryCommand) {
  ASSERT_TRUE(session->close().has_value());
  auto refused = cut(1, 1, 3 * kRate, 4 * kRate);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), EngineError(EngineError::UnknownSession{}));
  auto removed = edits::remove(core(), request(2), cut_id(1));
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), EngineError(EngineError::UnknownSession{}));
}

TEST_F(EditCommands, WindowMixesEveryTrackAndPadsWithZeros) {
  start({TrackSpec{"host", 4 * kRate}, TrackSpec{"guest", 2 * kRate}});
  with_open([&](Open& open) {
    auto window = edits::audio::read_window(core(), open, Frames{2 * kRate - 2}, Frames{2 * kRate + 2});
    ASSERT_TRUE(window.has_value()) << window.error().message();
    EXPECT_EQ(window->start, Frames{2 * kRate - 2});
    ASSERT_EQ(window->sum.size(), 4u);
    const auto host = bursts(4 * kRate, 220.0);
    const auto guest = bursts(2 * kRate, 330.0);
    EXPECT_FLOAT_EQ(window->sum[0], host[2 * kRate - 2] + guest[2 * kRate - 2]);
    EXPECT_FLOAT_EQ(window->sum[3], host[2 * kRate + 1]);  // past the guest's end
    EXPECT_FLOAT_EQ(window->mean[3], host[2 * kRate + 1] / 2);

    auto reversed = edits::audio::read_window(core(), open, Frames{10}, Frames{5});
    ASSERT_TRUE(reversed.has_value());
    EXPECT_TRUE(reversed->sum.empty());
  });
  start({});
  with_open([&](Open& open) {
    auto empty = edits::audio::read_window(core(), open, Frames{7}, Frames{70});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->sum.empty());
    EXPECT_EQ(empty->start, Frames{7});
  });
}

// The writer of appends, against the history's own rules for superseding.
TEST(EditAppend, SupersededRowsAreMarkedAndTheCursorMoves) {
  testing::TempDir dir;
  auto db = db::Database::create_with(dir / "session.sqlite", kSessionId, "t", db::migrate::steps());
  ASSERT_TRUE(db.has_value()) << db.error().message();
  core::History history;
  const auto write = [&](const std::optional<core::Append>& append) {
    ASSERT_TRUE(append.has_value());
    auto tx = db->transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::edits::write_append(*tx, *append).has_value());
    ASSERT_TRUE(tx->commit().has_value());
  };
  const core::Cut a{Frames{100}, Frames{200}, Frames{0}};
  const core::Cut b{Frames{300}, Frames{400}, Frames{0}};
  auto first = history.record_cut(request(1), cut_id(1), a, CutHint::exact);
  ASSERT_TRUE(first.has_value());
  write(first->append);
  auto second = history.record_cut(request(2), cut_id(2), b, CutHint::exact);
  ASSERT_TRUE(second.has_value());
  write(second->append);
  ASSERT_TRUE(history.undo().has_value());
  // A cursor move is written by its own command; here only the rows matter.
  auto third = history.record_cut(request(3), cut_id(3), b, CutHint::asr);
  ASSERT_TRUE(third.has_value());
  ASSERT_EQ(third->append->superseded, std::vector<core::EditId>{core::EditId{2}});
  write(third->append);

  EXPECT_EQ(testing::scalar(db->conn(), "SELECT superseded_by_seq FROM edits WHERE seq = 2"), 3);
  EXPECT_EQ(testing::scalar(db->conn(), "SELECT count(*) FROM edits WHERE superseded_by_seq IS NULL"), 2);
  EXPECT_EQ(testing::scalar(db->conn(), "SELECT cursor FROM session"), 3);
  auto rows = db::edits::load_edits(db->conn());
  ASSERT_TRUE(rows.has_value()) << rows.error().message();
  EXPECT_TRUE(std::equal(rows->begin(), rows->end(), history.rows().begin(), history.rows().end()));

  // A replaced number that matches no row marks nothing and fails nothing.
  auto fourth = history.record_cut(request(4), cut_id(4), a, CutHint::exact);
  ASSERT_TRUE(fourth.has_value() && fourth->append.has_value());
  auto stray = *fourth->append;
  stray.superseded.push_back(core::EditId{42});
  write(stray);
  EXPECT_EQ(testing::scalar(db->conn(), "SELECT cursor FROM session"), 4);
  EXPECT_EQ(testing::scalar(db->conn(), "SELECT count(*) FROM edits WHERE superseded_by_seq = 4"), 0);

  // An empty append writes nothing.
  auto tx = db->transaction();
  ASSERT_TRUE(tx.has_value());
  ASSERT_TRUE(db::edits::write_append(*tx, core::Append{}).has_value());
  ASSERT_TRUE(tx->commit().has_value());
  EXPECT_EQ(testing::scalar(db->conn(), "SELECT cursor FROM session"), 4);
}

}  // namespace
}  // namespace dravenil::session

namespace dravenil::session {
namespace {

using core::BatchKind;
using core::EngineError;
using core::Frames;
using dravenil::test::cut_id;
using dravenil::test::request;
using testing::kA;
using testing::kB;

class UndoRedo : public EditCommands {
 protected:
  std::vector<core::CutId> active_cut_ids() {
    std::vector<core::CutId> ids;
    for (const auto& cut : core().snapshot_now().cuts) ids.push_back(cut.cut_id);
    return ids;
  }
  std::int64_t stored_cursor() { return count("SELECT cursor FROM session"); }
};

TEST_F(UndoRedo, NothingToMoveOver) {
  EXPECT_EQ(session->undo().error(), EngineError(EngineError::NothingToUndo{}));
  EXPECT_EQ(session->redo().error(), EngineError(EngineError::NothingToRedo{}));
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  EXPECT_EQ(session->redo().error(), EngineError(EngineError::NothingToRedo{}));
}

// Each kind of batch is taken back whole and applied again, moving only the
// cursor: no edit row comes or goes, and every projection is republished.
TEST_F(UndoRedo, EveryKindOfBatchMovesTheCursorOnly) {
  const core::TrackId track = core().snapshot_now().tracks[0].id;
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  ASSERT_TRUE(cut(2, 2, 8 * kRate, 9 * kRate).has_value());
  ASSERT_TRUE(edits::nudge(core(), NudgeCommand{request(3), cut_id(1), Frames{3 * kRate - 800}, Frames{4 * kRate + 800},
                                                fixed(320)})
                  .has_value());
  ASSERT_TRUE(edits::remove(core(), request(4), cut_id(2)).has_value());
  record_batch(5, {core::NewEdit{core::NewEdit::CutEdit{core::Cut{Frames{12 * kRate}, Frames{13 * kRate}, Frames{0}}}},
                   core::NewEdit{core::NewEdit::CutEdit{core::Cut{Frames{15 * kRate}, Frames{16 * kRate}, Frames{0}}}},
                   core::NewEdit{core::NewEdit::RemoveEdit{cut_id(1)}}});
  record_batch(6, {core::NewEdit{core::EditPayload(
                      core::CorrectPayload{{}, track, Frames{100}, Frames{900}, "helo", "hello", std::nullopt})}});
  record_batch(7,
               {core::NewEdit{core::EditPayload(core::ChapterAddPayload{{}, core::ChapterAnchor::head(), "Intro"})}});
  record_batch(8, {core::NewEdit{core::EditPayload(core::DismissSoundPayload{{}, Frames{100}, Frames{900}})}});
  const std::int64_t rows = edit_rows();
  ASSERT_EQ(rows, 10);

  struct Step {
    BatchKind kind;
    std::size_t cuts;
    std::size_t chapters;
  };
  // The batch undone at each step, newest first, and what is active after it.
  const Step steps[] = {{BatchKind::dismiss_sound, 2, 1}, {BatchKind::chapter, 2, 0}, {BatchKind::correct, 2, 0},
                        {BatchKind::mixed, 1, 0},         {BatchKind::remove, 2, 0},  {BatchKind::nudge, 2, 0},
                        {BatchKind::cut, 1, 0},           {BatchKind::cut, 0, 0}};
  std::vector<std::int64_t> cursors{stored_cursor()};
  for (const auto& step : steps) {
    const auto before = core().snapshot_now().cursor;
    ASSERT_TRUE(before.undo_batch.has_value());
    EXPECT_EQ(before.undo_batch->kind, step.kind);
    const auto loads = core().transport_loads.load();
    auto undone = session->undo();
    ASSERT_TRUE(undone.has_value()) << undone.error().message();
    EXPECT_EQ(undone->cursor, undone->snapshot.cursor);
    EXPECT_EQ(undone->snapshot.cuts.size(), step.cuts) << core::to_name(step.kind);
    EXPECT_EQ(undone->snapshot.chapters.size(), step.chapters) << core::to_name(step.kind);
    EXPECT_EQ(core().transport_loads.load(), loads + 1);
    EXPECT_EQ(edit_rows(), rows);
    EXPECT_EQ(count("SELECT count(*) FROM edits WHERE superseded_by_seq IS NOT NULL"), 0);
    cursors.push_back(stored_cursor());
  }
  EXPECT_EQ(cursors, (std::vector<std::int64_t>{10, 9, 8, 7, 4, 3, 2, 1, 0}));
  EXPECT_EQ(session->undo().error(), EngineError(EngineError::NothingToUndo{}));

  // Redo walks the same batches forwards, the nudged edges coming back too.
  for (auto step = std::rbegin(steps); step != std::rend(steps); ++step) {
    auto redone = session->redo();
    ASSERT_TRUE(redone.has_value()) << redone.error().message();
    EXPECT_EQ(redone->cursor.undo_batch->kind, step->kind);
  }
  EXPECT_EQ(stored_cursor(), 10);
  EXPECT_EQ(edit_rows(), rows);
  const auto snapshot = core().snapshot_now();
  ASSERT_EQ(snapshot.chapters.size(), 1u);
  EXPECT_EQ(snapshot.chapters[0].title, "Intro");
  EXPECT_EQ(snapshot.cuts.size(), 2u);
  EXPECT_EQ(session->redo().error(), EngineError(EngineError::NothingToRedo{}));
}

TEST_F(UndoRedo, ABatchOfManyCutsComesBackInOneStep) {
  std::vector<core::NewEdit> cuts;
  for (std::uint64_t second : {2, 5, 8, 11, 14}) {
    cuts.push_back(core::NewEdit{
        core::NewEdit::CutEdit{core::Cut{Frames{second * kRate}, Frames{(second + 1) * kRate}, Frames{0}}}});
  }
  record_batch(1, std::move(cuts));
  ASSERT_EQ(core().snapshot_now().cuts.size(), 5u);
  auto undone = session->undo();
  ASSERT_TRUE(undone.has_value()) << undone.error().message();
  EXPECT_TRUE(undone->snapshot.cuts.empty());
  EXPECT_EQ(undone->cursor.redo_batch->cuts, 5u);
  auto redone = session->redo();
  ASSERT_TRUE(redone.has_value()) << redone.error().message();
  EXPECT_EQ(redone->snapshot.cuts.size(), 5u);
}

TEST_F(UndoRedo, ANewEditSupersedesWhatWasUndone) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  ASSERT_TRUE(cut(2, 2, 8 * kRate, 9 * kRate).has_value());
  ASSERT_TRUE(session->undo().has_value());
  ASSERT_TRUE(cut(3, 3, 12 * kRate, 13 * kRate).has_value());
  EXPECT_EQ(session->redo().error(), EngineError(EngineError::NothingToRedo{}));
  EXPECT_EQ(edit_rows(), 3);
  EXPECT_EQ(count("SELECT superseded_by_seq FROM edits WHERE seq = 2"), 3);
  EXPECT_EQ(active_cut_ids(), (std::vector<core::CutId>{cut_id(1), cut_id(3)}));
}

// Undoing a merge gives the participant back and its track with it, in the
// cursor's transaction; redoing it retires the participant again.
TEST_F(UndoRedo, SpeakerEditsRewriteParticipantsAndTracks) {
  const core::TrackId track = core().snapshot_now().tracks[0].id;
  with_open([&](Open& open) {
    const core::transcript::speakers::ParticipantRow a{"Ann", "#a00", kA, true};
    const core::transcript::speakers::ParticipantRow b{"Bo", "#0b0", kB, false};
    for (const auto& row : {a, b}) ASSERT_TRUE(db::participants::upsert_participant(open.db.conn(), row).has_value());
    open.participants = {a, b};
    open.tracks[0].row.participant = kB;
    ASSERT_TRUE(open.tracks[0].row.insert(open.db.conn()).has_value());
  });
  record_batch(1, {core::NewEdit{core::EditPayload(core::RetirePayload{{}, kA, kB})},
                   core::NewEdit{core::EditPayload(core::ReassignTrackPayload{{}, track, kA, kB})}});

  struct Expected {
    bool a_retired;
    core::ParticipantId track_participant;
  };
  const auto expect_state = [&](const Expected& expected, const core::SessionSnapshot& snapshot) {
    EXPECT_EQ(count("SELECT retired FROM participants WHERE name = 'Ann'"), expected.a_retired ? 1 : 0);
    EXPECT_EQ(
        with_open([&](Open& open) { return testing::text_value(open.db.conn(), "SELECT participant FROM tracks"); }),
        expected.track_participant.to_string());
    with_open([&](Open& open) {
      EXPECT_EQ(open.participants[0].retired, expected.a_retired);
      EXPECT_EQ(open.tracks[0].row.participant, expected.track_participant);
    });
    const auto shown = std::find_if(snapshot.participants.begin(), snapshot.participants.end(),
                                    [](const auto& p) { return p.id == kA; });
    ASSERT_NE(shown, snapshot.participants.end());
    EXPECT_EQ(shown->retired, expected.a_retired);
    EXPECT_EQ(snapshot.tracks[0].participant, expected.track_participant);
  };
  auto undone = session->undo();
  ASSERT_TRUE(undone.has_value()) << undone.error().message();
  EXPECT_EQ(undone->cursor.redo_batch->kind, BatchKind::merge_speaker);
  expect_state({false, kA}, undone->snapshot);
  auto redone = session->redo();
  ASSERT_TRUE(redone.has_value()) << redone.error().message();
  expect_state({true, kB}, redone->snapshot);
}

TEST_F(UndoRedo, AFailedCommitLeavesEverythingAsItWas) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  ASSERT_TRUE(cut(2, 2, 8 * kRate, 9 * kRate).has_value());
  ASSERT_TRUE(session->undo().has_value());
  const auto before = core().snapshot_now();
  fill_disk_after("UPDATE OF cursor ON session");
  for (const bool back : {true, false}) {
    auto refused = back ? session->undo() : session->redo();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), EngineError(EngineError::InsufficientDiskSpace{4096, 0}));
    EXPECT_EQ(stored_cursor(), 1);
    EXPECT_EQ(core().snapshot_now().cuts, before.cuts);
    EXPECT_EQ(core().snapshot_now().cursor, before.cursor);
    with_open([&](Open& open) {
      EXPECT_EQ(open.history.cursor_seq(), core::EditId{1});
      EXPECT_EQ(open.history.cursor(), before.cursor);
      ASSERT_EQ(open.history.active().size(), 1u);
      EXPECT_TRUE(open.history.active().contains(cut_id(1)));
    });
  }
}

// What the project holds after an undo is what a reopen rebuilds.
TEST_F(UndoRedo, TheMovedCursorIsStored) {
  ASSERT_TRUE(cut(1, 1, 3 * kRate, 4 * kRate).has_value());
  ASSERT_TRUE(cut(2, 2, 8 * kRate, 9 * kRate).has_value());
  ASSERT_TRUE(cut(3, 3, 12 * kRate, 13 * kRate).has_value());
  ASSERT_TRUE(session->undo().has_value());
  ASSERT_TRUE(session->undo().has_value());
  ASSERT_TRUE(session->redo().has_value());
  with_open([&](Open& open) {
    auto rows = db::edits::load_edits(open.db.conn());
    ASSERT_TRUE(rows.has_value());
    auto stored = core::History::from_rows(std::move(*rows), core::EditId{2});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->active_cuts(), open.history.active_cuts());
    EXPECT_EQ(stored->cursor(), open.history.cursor());
  });
  EXPECT_EQ(stored_cursor(), 2);
  EXPECT_EQ(active_cut_ids(), (std::vector<core::CutId>{cut_id(1), cut_id(2)}));
}

}  // namespace
}  // namespace dravenil::session
