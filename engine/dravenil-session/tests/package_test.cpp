#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "session/bundle.h"
#include "session/session_lock.h"
#include "temp_dir.h"

namespace dravenil::session {
namespace {

using testing::TempDir;

void touch(const std::filesystem::path& path, const std::string& text = "") { std::ofstream(path) << text; }

TEST(BundleCreate, LaysOutANewPackage) {
  TempDir dir;
  const auto bundle = Bundle::at(dir / "Talk.dravenil");
  ASSERT_TRUE(bundle.create().has_value());
  EXPECT_TRUE(std::filesystem::is_directory(bundle.media_dir()));
  EXPECT_TRUE(std::filesystem::is_directory(bundle.cache_dir()));
  EXPECT_TRUE(std::filesystem::is_regular_file(bundle.lock_file()));
  EXPECT_EQ(std::filesystem::file_size(bundle.lock_file()), 0u);
}

TEST(BundleCreate, RefusesATakenPathAndLeavesItAlone) {
  TempDir dir;
  touch(dir / "Talk.dravenil", "mine");
  auto made = Bundle::at(dir / "Talk.dravenil").create();
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(),
            core::EngineError(core::EngineError::IoError{(dir / "Talk.dravenil").string(),
                                                         "a file or session bundle already exists at this path"}));
  std::ifstream in(dir / "Talk.dravenil");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "mine");
}

TEST(BundleCreate, FailsWithoutAParentFolderAndLeavesNothing) {
  TempDir dir;
  auto made = Bundle::at(dir / "missing" / "Talk.dravenil").create();
  ASSERT_FALSE(made.has_value());
  EXPECT_TRUE(made.error().is<core::EngineError::IoError>());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(BundleTemps, RemovesOnlyRegularFilesNamedLikeImportCopies) {
  TempDir dir;
  const auto bundle = Bundle::at(dir / "Talk.dravenil");
  ASSERT_TRUE(bundle.create().has_value());
  for (const char* name : {".tmp-0f0e", ".tmp-", ".tmp", "take.wav", ".tmpx"}) touch(bundle.media_dir() / name);
  std::filesystem::create_directory(bundle.media_dir() / ".tmp-folder");

  auto removed = bundle.remove_media_temps();
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, 2u);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(bundle.media_dir())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".tmp", ".tmp-folder", ".tmpx", "take.wav"}));
}

TEST(BundleMedia, KeepsNamesInsideTheMediaFolder) {
  const auto bundle = Bundle::at("/p/Talk.dravenil");
  auto inside = bundle.media("abc.wav");
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(*inside, std::filesystem::path("/p/Talk.dravenil/media/abc.wav"));
  for (const char* escaping : {"", ".", "..", "../session.sqlite", "a/b", "/etc/passwd"}) {
    auto refused = bundle.media(escaping);
    ASSERT_FALSE(refused.has_value()) << escaping;
    EXPECT_TRUE(refused.error().is<core::EngineError::IoError>()) << escaping;
  }
  EXPECT_EQ(bundle.media_temp(*core::Uuid::parse("0f0e0d0c-0b0a-4908-8706-050403020100")),
            std::filesystem::path("/p/Talk.dravenil/media/.tmp-0f0e0d0c-0b0a-4908-8706-050403020100"));
}

TEST(SessionLockTest, IsExclusiveWithinTheProcessUntilReleased) {
  TempDir dir;
  const auto file = dir / "session.lock";
  auto first = SessionLock::acquire(file);  // a missing lock file is made
  ASSERT_TRUE(first.has_value());
  auto second = SessionLock::acquire(file);
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().is<core::EngineError::SessionLocked>());
  first->release();
  EXPECT_TRUE(SessionLock::acquire(file).has_value());
}

TEST(SessionLockTest, AnotherProcessIsRefusedAtOnceAndTheLockDiesWithIt) {
  TempDir dir;
  const auto file = dir / "session.lock";
  int ready[2];
  int finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = SessionLock::acquire(file);
    char byte = held ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(finish[0], &byte, 1);
    ::_exit(0);  // the lock goes with the process, never released by hand
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  auto refused = SessionLock::acquire(file);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is<core::EngineError::SessionLocked>());

  (void)!::write(finish[1], &byte, 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(SessionLock::acquire(file).has_value());
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}

}  // namespace
}  // namespace dravenil::session
