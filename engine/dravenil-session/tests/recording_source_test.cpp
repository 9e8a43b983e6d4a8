#include <gtest/gtest.h>

#include <unistd.h>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "dravenil-audio/recorded_caf.h"
#include "recording/source.h"
#include "recording_fixture.h"

namespace dravenil::session::testing {
namespace {

namespace source = recording::source;
namespace fs = std::filesystem;

using SourceFiles = RecordedPackage;

std::string io_reason(const core::EngineError& error) {
  if (const auto* io = error.get_if<core::EngineError::IoError>()) return io->path + " | " + io->reason;
  if (const auto* media = error.get_if<core::EngineError::MediaUnreadable>()) {
    return "media " + media->path + " | " + media->reason;
  }
  return error.message();
}

TEST_F(SourceFiles, RelativePathsNameTheKindAndOrdinal) {
  EXPECT_EQ(source::relative(kRecording, 0, false), "recordings/7a000000-0000-4000-8000-00000000000a/source-0.caf");
  EXPECT_EQ(source::relative(kRecording, 7, true), "recordings/7a000000-0000-4000-8000-00000000000a/sealed-7.caf");
  EXPECT_EQ(source::directory(package, kRecording), package / "media/recordings/7a000000-0000-4000-8000-00000000000a");
}

TEST_F(SourceFiles, CreateMakesOpenHeadersAndHandsBackWritableFiles) {
  auto files = source::create(package, kRecording, 2, 44100);
  ASSERT_TRUE(files.has_value()) << files.error().message();
  ASSERT_EQ(files->size(), 2U);
  const auto open_header = audio::recorded_caf::header(44100, false, 0);
  for (std::uint32_t n = 0; n < 2; ++n) {
    EXPECT_EQ(file_bytes(file(kRecording, n, false)),
              std::string(reinterpret_cast<const char*>(open_header.data()), open_header.size()));
  }
  // The runtime appends samples at the handed position: right after the header.
  const auto ramp = sample_bytes(1, 0, 10);
  ASSERT_EQ(::write((*files)[1].get(), ramp.data(), ramp.size()), static_cast<ssize_t>(ramp.size()));
  auto seen = source::inspect_source(file(kRecording, 1, false), 44100);
  ASSERT_TRUE(seen.has_value()) << seen.error().message();
  EXPECT_EQ(*seen, (source::SourceInspection{10, 0, false}));
}

TEST_F(SourceFiles, CreateNeverReusesATakeFolder) {
  ASSERT_TRUE(source::create(package, kRecording, 1, 48000).has_value());
  write_file(kRecording, 0, 5);
  const auto before = file_digest(file(kRecording, 0, false));
  auto again = source::create(package, kRecording, 1, 48000);
  ASSERT_FALSE(again.has_value());
  ASSERT_TRUE(again.error().is<core::EngineError::IoError>());
  EXPECT_EQ(again.error().get_if<core::EngineError::IoError>()->path, take_dir().string());
  EXPECT_EQ(file_digest(file(kRecording, 0, false)), before);
}

TEST_F(SourceFiles, CreateRefusesLinkedFoldersAndImpossibleInputCounts) {
  EXPECT_TRUE(source::create(package, kRecording, 0, 48000).error().is<core::EngineError::InvalidRange>());
  EXPECT_TRUE(source::create(package, kRecording, 9, 48000).error().is<core::EngineError::InvalidRange>());

  const auto elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, package / "media/recordings");
  auto linked_root = source::create(package, kRecording, 1, 48000);
  ASSERT_FALSE(linked_root.has_value());
  EXPECT_EQ(io_reason(linked_root.error()), (package / "media/recordings").string() + " | recording root is not owned");

  fs::remove(package / "media/recordings");
  fs::rename(package / "media", dir / "real-media");
  fs::create_directory_symlink(dir / "real-media", package / "media");
  auto linked_media = source::create(package, kRecording, 1, 48000);
  ASSERT_FALSE(linked_media.has_value());
  EXPECT_EQ(io_reason(linked_media.error()),
            (package / "media").string() + " | recording media directory is not owned");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A link anywhere from media/ down to the file is refused at the first linked component.
TEST_F(SourceFiles, OwnedRefusesEveryLinkedComponent) {
  const fs::path media = package / "media";
  const fs::path root = media / "recordings";
  const fs::path take = take_dir();
  const fs::path source0 = file(kRecording, 0, false);
  struct Case {
    const char* name;
    fs::path linked;
  };
  for (const auto& c : {Case{"media", media}, Case{"root", root}, Case{"take", take}, Case{"file", source0}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(media);
    fs::remove_all(dir / "moved");
    fs::create_directories(media);
    write_file(kRecording, 0, 3);
    // Move the component away and leave a link to it in its place: the file
    // is still reachable, only not owned.
    fs::rename(c.linked, dir / "moved");
    if (fs::is_directory(dir / "moved")) {
      fs::create_directory_symlink(dir / "moved", c.linked);
    } else {
      fs::create_symlink(dir / "moved", c.linked);
    }
    auto owned = source::owned(package, kRecording, 0, false);
    ASSERT_FALSE(owned.has_value());
    EXPECT_EQ(io_reason(owned.error()), c.linked.string() + " | recording source path is a symlink");
  }
}

TEST_F(SourceFiles, OwnedWantsARegularFileThatExists) {
  write_file(kRecording, 0, 3);
  auto ok = source::owned(package, kRecording, 0, false);
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ(*ok, file(kRecording, 0, false));

  auto missing = source::owned(package, kRecording, 1, false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().get_if<core::EngineError::IoError>()->path, file(kRecording, 1, false).string());

  fs::create_directory(file(kRecording, 0, true));
  auto folder = source::owned(package, kRecording, 0, true);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(io_reason(folder.error()),
            file(kRecording, 0, true).string() + " | recording source is not a regular file");
}

TEST_F(SourceFiles, InspectReadsTheExtentAndRefusesWhatARecordingCannotHold) {
  const auto path = file(kRecording, 0, false);
  const auto nan_at = [&](std::uint64_t byte) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(byte));
    const auto bits = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
    for (int b = 0; b < 4; ++b) f.put(static_cast<char>((bits >> (8 * b)) & 0xff));
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::uint32_t rate;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"open header, 2 stray bytes", [&] { write_file(kRecording, 0, 0, 2); }, 48000, "0 frames, 2 partial, open"},
      {"open header, 5000 frames", [&] { write_file(kRecording, 0, 5000, 3); }, 48000, "5000 frames, 3 partial, open"},
      {"sealed header", [&] { write_file(kRecording, 0, 12, 0, false, true); }, 48000, "12 frames, 0 partial, sealed"},
      {"67 bytes",
       [&] {
         write_file(kRecording, 0, 0);
         fs::resize_file(path, 67);
       },
       48000, "io"},
      {"another rate", [&] { write_file(kRecording, 0, 4); }, 44100, "media restricted CAF header or extent invalid"},
      {"sealed header for another length", [&] { write_file(kRecording, 0, 12, 4, false, true); }, 48000,
       "media restricted CAF header or extent invalid"},
      {"NaN in the last complete frame",
       [&] {
         write_file(kRecording, 0, 2000, 3);
         nan_at(68 + 1999 * 4);
       },
       48000, "media nonfinite recorded PCM"},
      {"NaN in the stray bytes",
       [&] {
         write_file(kRecording, 0, 10, 3);
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(68 + 40);
         f.put('\xff').put('\xff').put('\x7f');
       },
       48000, "10 frames, 3 partial, open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    auto seen = source::inspect_source(path, c.rate);
    std::string got;
    if (seen) {
      got =
          fmt::format("{} frames, {} partial, {}", seen->frames, seen->partial_bytes, seen->sealed ? "sealed" : "open");
    } else if (seen.error().is<core::EngineError::IoError>()) {
      got = "io";
    } else if (const auto* media = seen.error().get_if<core::EngineError::MediaUnreadable>()) {
      EXPECT_EQ(media->path, path.string());
      got = "media " + media->reason;
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(SourceFiles, HashCoversTheWholeFile) {
  const auto path = write_file(kRecording, 0, 40000, 1);  // more than two hash buffers
  auto digest = source::hash(path);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->to_string(), file_digest(path));
  EXPECT_TRUE(source::hash(dir / "nothing").error().is<core::EngineError::IoError>());
}

TEST_F(SourceFiles, PrefixComparisonLooksOnlyAtTheFirstFrames) {
  const auto a = write_file(kRecording, 0, 20000);
  const auto b = write_file(kRecording, 0, 17000, 0, true, true);
  EXPECT_EQ(source::matches_original_prefix(a, b, 17000), true);
  EXPECT_EQ(source::matches_original_prefix(a, b, 0), true);
  // b ends before 17001 frames: it does not hold that prefix.
  EXPECT_EQ(source::matches_original_prefix(a, b, 17001), false);
  const auto other = write_file(kRecording, 1, 20000);
  EXPECT_EQ(source::matches_original_prefix(a, other, 1), false);
  auto overflow = source::matches_original_prefix(a, b, std::uint64_t{1} << 62);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(io_reason(overflow.error()), "media " + a.string() + " | source extent overflow");
}

TEST_F(SourceFiles, RepairSealsAPrefixOnceAndThenOnlyVerifies) {
  write_file(kRecording, 0, 30000, 2);
  auto first = source::repair(package, kRecording, 0, 48000, 29999);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->relative, source::relative(kRecording, 0, true));
  const auto sealed = file(kRecording, 0, true);
  const auto header = audio::recorded_caf::header(48000, true, 29999);
  EXPECT_EQ(file_bytes(sealed),
            std::string(reinterpret_cast<const char*>(header.data()), header.size()) + sample_bytes(0, 0, 29999));
  EXPECT_EQ(first->hash.to_string(), file_digest(sealed));
  EXPECT_FALSE(fs::exists(take_dir() / "sealed-0.pending"));

  const auto modified = fs::last_write_time(sealed);
  auto second = source::repair(package, kRecording, 0, 48000, 29999);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(fs::last_write_time(sealed), modified);
}

TEST_F(SourceFiles, RepairOfNoFramesIsTheHeaderAlone) {
  write_file(kRecording, 3, 0, 3);
  auto sealed = source::repair(package, kRecording, 3, 48000, 0);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message();
  EXPECT_EQ(fs::file_size(file(kRecording, 3, true)), 68U);
}

TEST_F(SourceFiles, RepairReplacesALeftoverPendingCopy) {
  write_file(kRecording, 0, 100);
  std::ofstream(take_dir() / "sealed-0.pending") << "half a copy";
  auto sealed = source::repair(package, kRecording, 0, 48000, 100);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message();
  EXPECT_FALSE(fs::exists(take_dir() / "sealed-0.pending"));
  EXPECT_EQ(fs::file_size(file(kRecording, 0, true)), 68U + 400U);
}

TEST_F(SourceFiles, RepairNeverOverwritesACopyThatDisagrees) {
  write_file(kRecording, 0, 100);
  const auto sealed = file(kRecording, 0, true);
  const auto put = [&](bool sealed_header, std::uint64_t frames, std::uint32_t samples_of) {
    const auto header = audio::recorded_caf::header(48000, sealed_header, frames);
    std::ofstream(sealed, std::ios::binary | std::ios::trunc)
        << std::string(reinterpret_cast<const char*>(header.data()), header.size())
        << sample_bytes(samples_of, 0, frames);
  };
  struct Case {
    const char* name;
    bool sealed_header;
    std::uint64_t frames;
    std::uint32_t samples_of;
    const char* reason;
  };
  for (const auto& c :
       {Case{"another input's samples", true, 100, 1, "existing repair differs from retained original prefix"},
        Case{"one frame more", true, 101, 0, "existing repair disagrees with common prefix"},
        Case{"open header", false, 100, 0, "existing repair disagrees with common prefix"}}) {
    SCOPED_TRACE(c.name);
    put(c.sealed_header, c.frames, c.samples_of);
    const auto before = file_digest(sealed);
    auto refused = source::repair(package, kRecording, 0, 48000, 100);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(io_reason(refused.error()), "media " + sealed.string() + " | " + c.reason);
    EXPECT_EQ(file_digest(sealed), before);
  }
}

TEST_F(SourceFiles, RepairNeedsTheWholePrefixInTheSource) {
  write_file(kRecording, 0, 99, 3);
  auto short_source = source::repair(package, kRecording, 0, 48000, 100);
  ASSERT_FALSE(short_source.has_value());
  EXPECT_EQ(io_reason(short_source.error()),
            "media " + file(kRecording, 0, false).string() + " | recording source is shorter than the sealed prefix");
  EXPECT_FALSE(fs::exists(file(kRecording, 0, true)));
}

}  // namespace
}  // namespace dravenil::session::testing
