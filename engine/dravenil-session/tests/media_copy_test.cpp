#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bundle/files.h"
#include "bundle/media_file_name.h"
#include "db_fixture.h"
#include "dravenil-audio/arriving_file.h"
#include "media/contain.h"
#include "media/copy.h"
#include "temp_dir.h"

namespace dravenil::session {
namespace {

using testing::TempDir;

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

core::ContentHash hash_of(const std::string& bytes) {
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(CopyHashing, CopiesAndHashesInOnePass) {
  // Empty, shorter than a chunk, exactly one chunk, three chunks, a ragged end,
  // and more chunks than the hashing thread holds buffers, so they are reused.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1000}, media::copy_chunk_bytes, 3 * media::copy_chunk_bytes,
        2 * media::copy_chunk_bytes + 17, (3 * media::copy_hash_slots + 1) * media::copy_chunk_bytes + 5}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const auto bytes = pattern(size);
    write_file(dir / "source.wav", bytes);
    audio::BuildControl control;
    auto hash = media::copy_hashing(dir / ".tmp-key", dir / "source.wav", control, 5);
    ASSERT_TRUE(hash.has_value()) << hash.error().message();
    EXPECT_EQ(*hash, hash_of(bytes));
    EXPECT_EQ(testing::file_bytes(dir / ".tmp-key"), bytes);
    EXPECT_EQ(testing::file_bytes(dir / "source.wav"), bytes);
  }
}

// A reader of the copy (the early cache build) is let at each byte only once
// it is written, and learns that the copy is complete at the source's length.
TEST(CopyHashing, AReaderOfTheCopyMeetsOnlyCopiedBytes) {
  TempDir dir;
  const auto bytes = pattern((3 * media::copy_hash_slots + 1) * media::copy_chunk_bytes + 5);
  write_file(dir / "source.wav", bytes);
  audio::ArrivingFile arriving(bytes.size());
  std::string seen;
  std::thread reader([&] {
    if (!arriving.wait_for(0)) return;
    const int fd = ::open((dir / ".tmp-key").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<char> buffer(100'000);
    for (;;) {
      const auto limit = arriving.wait_for(seen.size() + 1);
      if (!limit) break;
      const std::size_t want = std::min<std::uint64_t>(buffer.size(), *limit - seen.size());
      const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(seen.size()));
      if (got <= 0) break;
      seen.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
  });
  audio::BuildControl control;
  auto hash = media::copy_hashing(dir / ".tmp-key", dir / "source.wav", control, 5, &arriving);
  reader.join();
  ASSERT_TRUE(hash.has_value()) << hash.error().message();
  EXPECT_TRUE(arriving.reached_length());
  EXPECT_TRUE(seen == bytes);
}

TEST(CopyHashing, StopAskedBeforehandEndsAfterTheFirstChunkExceptForAnEmptySource) {
  TempDir dir;
  write_file(dir / "empty", "");
  write_file(dir / "long", pattern(2 * media::copy_chunk_bytes));
  audio::BuildControl control;
  control.cancel();

  EXPECT_TRUE(media::copy_hashing(dir / ".tmp-a", dir / "empty", control, 5).has_value());
  EXPECT_TRUE(std::filesystem::exists(dir / ".tmp-a"));

  auto stopped = media::copy_hashing(dir / ".tmp-b", dir / "long", control, 5);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), core::EngineError(core::EngineError::Cancelled{}));
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmp-b"));
}

TEST(CopyHashing, FailuresNameTheirPathAndLeaveNoCopy) {
  TempDir dir;
  write_file(dir / "source", "abc");
  write_file(dir / ".tmp-stale", "old");
  audio::BuildControl control;

  auto missing = media::copy_hashing(dir / ".tmp-m", dir / "absent", control, 5);
  ASSERT_FALSE(missing.has_value());
  ASSERT_TRUE(missing.error().is<core::EngineError::IoError>());
  EXPECT_EQ(missing.error().get_if<core::EngineError::IoError>()->path, (dir / "absent").string());
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmp-m"));

  // A stale copy fails the call, naming the temporary path, and is gone after it,
  // so the next attempt succeeds.
  auto stale = media::copy_hashing(dir / ".tmp-stale", dir / "source", control, 5);
  ASSERT_FALSE(stale.has_value());
  ASSERT_TRUE(stale.error().is<core::EngineError::IoError>());
  EXPECT_EQ(stale.error().get_if<core::EngineError::IoError>()->path, (dir / ".tmp-stale").string());
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmp-stale"));
  EXPECT_TRUE(media::copy_hashing(dir / ".tmp-stale", dir / "source", control, 5).has_value());

  // A source that is not a readable file fails as the source's I/O error.
  std::filesystem::create_directory(dir / "folder");
  auto folder = media::copy_hashing(dir / ".tmp-f", dir / "folder", control, 5);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().get_if<core::EngineError::IoError>()->path, (dir / "folder").string());
  EXPECT_FALSE(std::filesystem::exists(dir / ".tmp-f"));
}

TEST(MediaFileName, KeepsOnlyPlainExtensionsLowerCased) {
  const auto hash = hash_of("x");
  const std::string hex = hash.to_string();
  const struct {
    const char* source;
    std::string name;
  } cases[] = {
      {"/in/Take One.WAV", hex + ".wav"},
      {"/in/a.tar.Mp3", hex + ".mp3"},
      {"/in/m4a2.M4A", hex + ".m4a"},
      {"/in/noext", hex},
      {"/in/trailing.", hex},
      {"/in/.hidden", hex},
      {"/in/odd.w-v", hex},
      {"/in/slash.a b", hex},
      {"/in/accent.\xc3\xa9t", hex},
      {"/in/bad.\xff", hex},
  };
  for (const auto& c : cases) EXPECT_EQ(bundle::media_file_name(hash, c.source), c.name) << c.source;
}

TEST(BundleFiles, RemoveRenameAndConfinement) {
  TempDir dir;
  EXPECT_TRUE(bundle::remove_file(dir / "never-there").has_value());
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "sub" / "inner", "x");
  auto not_a_file = bundle::remove_file(dir / "sub");
  ASSERT_FALSE(not_a_file.has_value());
  EXPECT_TRUE(not_a_file.error().is<core::EngineError::IoError>());

  write_file(dir / "a", "1");
  ASSERT_TRUE(bundle::rename_durably(dir / "a", dir / "sub" / "b").has_value());
  EXPECT_EQ(testing::file_bytes(dir / "sub" / "b"), "1");
  auto gone = bundle::rename_durably(dir / "a", dir / "sub" / "c");
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().get_if<core::EngineError::IoError>()->path, (dir / "sub" / "c").string());

  EXPECT_EQ(*bundle::confined(dir.path(), "f.wav"), dir / "f.wav");
  EXPECT_EQ(*bundle::confined(dir.path(), "recordings/r/sealed-0.caf"), dir / "recordings/r/sealed-0.caf");
  for (const char* escaping : {"", "../f.wav", "/etc/passwd", "a/../../b", ".."}) {
    auto refused = bundle::confined(dir.path(), escaping);
    ASSERT_FALSE(refused.has_value()) << escaping;
    EXPECT_TRUE(refused.error().is<core::EngineError::IoError>());
  }
}

TEST(Contain, AnEscapingFaultBecomesTheStepsUnreadableMedia) {
  auto fine = media::contain("copy", "/in/a.wav", [] { return core::Result<int>(4); });
  EXPECT_EQ(fine, core::Result<int>(4));
  auto thrown =
      media::contain("copy", "/in/a.wav", []() -> core::Result<int> { throw std::runtime_error("disk on fire"); });
  EXPECT_EQ(thrown.error().message(), "cannot read media /in/a.wav: copy panicked: disk on fire");
  auto bare = media::contain("decoder", "/in/a.wav", []() -> core::Result<void> { throw 7; });
  EXPECT_EQ(bare.error().message(), "cannot read media /in/a.wav: decoder panicked: no message");
}

}  // namespace
}  // namespace dravenil::session
