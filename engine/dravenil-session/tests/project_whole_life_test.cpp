#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "child_process.h"
#include "dravenil-core/chapter_anchor.h"
#include "dravenil-session/session/session.h"
#include "media_writer.h"
#include "open_session_fixture.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace dravenil::session {
namespace {

using core::Frames;
using core::RequestId;

// What a reopened project must show exactly as it was left.
struct LeftAs {
  std::string title;
  core::Cursor cursor;
  core::SharedList<core::CutSnapshot> cuts;
  std::vector<core::ChapterSnapshot> chapters;
  std::vector<core::ParticipantSnapshot> participants;
  std::vector<core::TrackSnapshot> tracks;
};

LeftAs left_as(const core::SessionSnapshot& s) {
  return LeftAs{s.title, s.cursor, s.cuts, s.chapters, s.participants, s.tracks};
}

// Which part of a reopened snapshot differs, as an exit code for the child.
int differs(const LeftAs& expected, const core::SessionSnapshot& now) {
  if (now.title != expected.title) return 10;
  if (!(now.cursor == expected.cursor)) return 11;
  if (!(now.cuts == expected.cuts)) return 12;
  if (now.chapters != expected.chapters) return 13;
  if (now.participants != expected.participants) return 14;
  if (now.tracks.size() != expected.tracks.size()) return 15;
  for (std::size_t i = 0; i < now.tracks.size(); ++i)
    if (now.tracks[i].id != expected.tracks[i].id || now.tracks[i].participant != expected.tracks[i].participant)
      return 16;
  return 0;
}

TEST(ProjectWholeLife, EverythingDoneIsThereWhenAnotherProcessOpensTheProject) {
  testing::TempDir dir;
  const auto package = dir / "Pilot.dravenil";
  auto made = Session::create(package, "Pilot", BundleFacts{});
  ASSERT_TRUE(made.has_value()) << made.error().message();
  std::shared_ptr<Session> session = *made;

  const auto wav = dir / "Host.wav";
  ASSERT_EQ(audio::testing::write_media(wav, audio::testing::MediaSpec("wav", "pcm_s16le", 48000, 1),
                                        audio::testing::sine(220.0, 48000, 48000 * 4, 1)),
            "");
  auto track = session->import(RequestId::make(), wav, testing::kPlenty);
  ASSERT_TRUE(track.has_value()) << track.error().message();
  session->wait_for_jobs();

  // A cut, taken back and made again.
  const core::CutId cut = core::CutId::make();
  auto cutting =
      session->cut(edits::CutCommand{RequestId::make(), cut, Frames{48000}, Frames{72000}, core::CutHint::exact, {}});
  ASSERT_TRUE(cutting.has_value()) << cutting.error().message();
  auto undone = session->undo();
  ASSERT_TRUE(undone.has_value()) << undone.error().message();
  EXPECT_TRUE(undone->snapshot.cuts.empty());
  auto redone = session->redo();
  ASSERT_TRUE(redone.has_value()) << redone.error().message();
  ASSERT_EQ(redone->snapshot.cuts.size(), 1u);
  EXPECT_EQ(redone->snapshot.cuts[0].cut_id, cut);

  // A chapter, renamed.
  auto chapter = session->add_chapter(RequestId::make(), core::ChapterAnchor::head(), std::string_view("Opening"));
  ASSERT_TRUE(chapter.has_value()) << chapter.error().message();
  auto renamed_chapter = session->rename_chapter(RequestId::make(), chapter->chapter_id, "Welcome");
  ASSERT_TRUE(renamed_chapter.has_value()) << renamed_chapter.error().message();

  // Two participants, the guest merged into the host, who speaks on the track.
  auto host = session->create_participant(RequestId::make(), "Host", "#FF8800");
  auto guest = session->create_participant(RequestId::make(), "Guest", "#0088FF");
  ASSERT_TRUE(host.has_value() && guest.has_value());
  ASSERT_TRUE(session->assign_track(RequestId::make(), *track, guest->participant_id).has_value());
  auto merged = session->merge_participants(RequestId::make(), guest->participant_id, host->participant_id);
  ASSERT_TRUE(merged.has_value()) << merged.error().message();

  auto renamed = session->rename("Pilot, take two");
  ASSERT_TRUE(renamed.has_value()) << renamed.error().message();
  const auto last = session->snapshot();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->title, "Pilot, take two");
  ASSERT_EQ(last->chapters.size(), 1u);
  EXPECT_EQ(last->chapters[0].title, "Welcome");
  ASSERT_EQ(last->tracks.size(), 1u);
  EXPECT_EQ(last->tracks[0].participant, host->participant_id);
  const LeftAs expected = left_as(*last);

  ASSERT_TRUE(session->close().has_value());
  session.reset();

  const int child = testing::in_child([&] {
    auto opened = Session::open(package, testing::local_facts());
    if (!opened) return 2;
    const int code = differs(expected, opened->snapshot);
    (void)opened->session->close();
    return code;
  });
  EXPECT_EQ(child, 0) << "10 title, 11 cursor, 12 cuts, 13 chapters, 14 participants, 15/16 tracks";
}

}  // namespace
}  // namespace dravenil::session
