#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "dravenil-session/session/session.h"
#include "session/core.h"
#include "session/registry.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace dravenil::session {
namespace {

TEST(RegistryPaths, CompareByComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/p/Talk.dravenil", "/p/Talk.dravenil/", true},
      {"/p/Talk.dravenil", "/p//Talk.dravenil", true},
      {"/p/./Talk.dravenil", "/p/Talk.dravenil", true},
      {"./p", "./p", true},
      {"./p", "p", false},
      {"/p/Talk.dravenil", "/p/talk.dravenil", false},
      {"/p/a/../Talk.dravenil", "/p/Talk.dravenil", false},
  };
  for (const auto& c : cases) EXPECT_EQ(registry::same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

class Registry : public ::testing::Test {
 protected:
  std::shared_ptr<Session> start(const std::string& name) {
    const auto package = dir / name;
    testing::make_package(package);
    auto open = testing::open_state(package);
    EXPECT_TRUE(open.has_value());
    auto core = Core::make(package, true, false, testing::kSessionId, std::move(*open));
    EXPECT_TRUE(core.has_value());
    auto session = Session::make(std::move(*core));
    registry::insert(session->core().canonical(), session, session->core().release());
    return session;
  }

  testing::TempDir dir;
};

TEST_F(Registry, FindsALiveInstanceUntilItCloses) {
  auto session = start("Live.dravenil");
  const auto path = session->core().canonical();
  auto found = registry::find(path.string() + "/");
  ASSERT_TRUE(std::holds_alternative<registry::Live>(found));
  EXPECT_EQ(std::get<registry::Live>(found).session, session);

  auto settled = registry::settle(dir / "Live.dravenil");
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->live, session);
  settled->opening.unlock();

  ASSERT_TRUE(session->close().has_value());
  EXPECT_TRUE(std::holds_alternative<registry::Absent>(registry::find(path)));
}

TEST_F(Registry, SettleFindsTheInstanceThroughASymbolicLink) {
  auto session = start("Linked.dravenil");
  const auto link = dir / "Shortcut.dravenil";
  std::filesystem::create_directory_symlink(dir / "Linked.dravenil", link);
  auto settled = registry::settle(link.string() + "//");
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->live, session);
}

TEST_F(Registry, AnInstanceGoingAwayCountsAsClosing) {
  auto session = start("Going.dravenil");
  session->core().listing_stopped = true;
  auto found = registry::find(session->core().canonical());
  ASSERT_TRUE(std::holds_alternative<registry::Closing>(found));
  EXPECT_EQ(std::get<registry::Closing>(found).signal, session->core().release());
}

TEST_F(Registry, ANewerInstanceKeepsItsEntry) {
  auto older = start("Older.dravenil");
  auto newer = start("Newer.dravenil");
  const auto path = older->core().canonical();
  // The newer instance registers under the same path: the older entry goes.
  registry::insert(path, newer, newer->core().release());
  auto found = registry::find(path);
  ASSERT_TRUE(std::holds_alternative<registry::Live>(found));
  EXPECT_EQ(std::get<registry::Live>(found).session, newer);
  // The older instance's close removes only its own entry.
  registry::remove(path, older->core().release());
  EXPECT_TRUE(std::holds_alternative<registry::Live>(registry::find(path)));
  registry::remove(path, newer->core().release());
  EXPECT_TRUE(std::holds_alternative<registry::Absent>(registry::find(path)));
}

TEST_F(Registry, SettleWaitsForAClosingInstanceToRelease) {
  auto closing = start("Closing.dravenil");
  closing->core().listing_stopped = true;
  auto signal = closing->core().release();
  auto releaser = std::async(std::launch::async, [signal] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    signal->release();
  });
  const auto began = std::chrono::steady_clock::now();
  auto settled = registry::settle(dir / "Closing.dravenil");
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->live, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
}

TEST_F(Registry, SettleGivesUpOnAnInstanceThatNeverReleases) {
  auto stuck = start("Stuck.dravenil");
  stuck->core().studio_retiring = true;
  const auto began = std::chrono::steady_clock::now();
  auto settled = registry::settle(dir / "Stuck.dravenil");
  ASSERT_FALSE(settled.has_value());
  EXPECT_TRUE(settled.error().is<core::EngineError::SessionLocked>());
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(4900));
}

}  // namespace
}  // namespace dravenil::session
