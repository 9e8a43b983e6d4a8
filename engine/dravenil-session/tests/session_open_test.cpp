#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "db/database.h"
#include "db/studio.h"
#include "db_fixture.h"
#include "dravenil-session/session/session.h"
#include "session/bundle.h"
#include "session/core.h"
#include "session/registry.h"
#include "session_fixture.h"
#include "temp_dir.h"
#include "track_rows.h"

namespace dravenil::session {
namespace {

using testing::local_facts;

class SessionOpen : public ::testing::Test {
 protected:
  std::filesystem::path new_package(const std::string& name) {
    const auto package = dir / name;
    testing::make_package(package);
    return package;
  }

  std::int64_t user_version(const std::filesystem::path& package) {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_only);
    EXPECT_TRUE(conn.has_value());
    return testing::scalar(*conn, "PRAGMA user_version");
  }

  testing::TempDir dir;
};

TEST_F(SessionOpen, RefusesWhatTheApplicationSaysCannotBeOpened) {
  OpenFacts remote = local_facts();
  remote.volume_is_local = false;
  auto refused = Session::open(dir / "Nowhere.dravenil", remote);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            core::EngineError(core::EngineError::SessionOnNetworkVolume{(dir / "Nowhere.dravenil").string()}));

  const auto package = new_package("Talk.dravenil");
  const std::optional<std::string> identities[] = {std::nullopt, "maker",      "/engine",
                                                   "maker/",     " \t/engine", "maker/  "};
  for (const auto& identity : identities) {
    OpenFacts facts = local_facts();
    facts.studio_engine_identity = identity;
    auto opened = Session::open(package, facts);
    ASSERT_FALSE(opened.has_value()) << identity.value_or("(none)");
    EXPECT_EQ(opened.error(), core::EngineError(core::EngineError::EngineUnavailable{
                                  core::Engine::apple, core::EngineUnavailableCode::missing_engine_identity}));
  }
}

TEST_F(SessionOpen, APackageWithoutDatabaseIsAnIoError) {
  const auto package = dir / "Empty.dravenil";
  ASSERT_TRUE(Bundle::at(package).create().has_value());
  auto opened = Session::open(package, local_facts());
  ASSERT_FALSE(opened.has_value());
  const auto* io = opened.error().get_if<core::EngineError::IoError>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, Bundle::at(package).database().string());
}

TEST_F(SessionOpen, OpensOnceAndHandsBackTheLiveInstance) {
  const auto package = new_package("Talk.dravenil");
  auto first = Session::open(package, local_facts());
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->snapshot.title, "Interview");
  EXPECT_EQ(first->snapshot.session_id, testing::kSessionId);

  auto again = Session::open(package.string() + "/", local_facts());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->session, first->session);

  ASSERT_TRUE(first->session->close().has_value());
  auto fresh = Session::open(package, local_facts());
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  EXPECT_NE(fresh->session, first->session);
}

TEST_F(SessionOpen, TheStoredStudioSwitchesAreTheOpenedSessions) {
  const auto package = new_package("Studio.dravenil");
  {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_write);
    ASSERT_TRUE(conn.has_value());
    core::StudioSettings stored;
    stored.cleanup_amount = core::CleanupAmount::light;
    ASSERT_TRUE(db::studio::write_settings(*conn, stored).has_value());
  }
  auto opened = Session::open(package, local_facts());
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_FALSE(opened->snapshot.studio.cleanup_on);
  EXPECT_FALSE(opened->snapshot.studio.levels_on);
  EXPECT_EQ(opened->snapshot.studio.cleanup_amount, "light");
  EXPECT_FALSE(opened->snapshot.studio.running);
  ASSERT_TRUE(opened->session->close().has_value());
}

TEST_F(SessionOpen, WaitsForAnEarlierInstanceToFinishClosing) {
  const auto package = new_package("Talk.dravenil");
  auto first = Session::open(package, local_facts());
  ASSERT_TRUE(first.has_value());
  auto earlier = first->session;
  earlier->core().listing_stopped = true;  // on its way out
  auto closer = std::async(std::launch::async, [earlier] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return earlier->close();
  });
  auto second = Session::open(package, local_facts());
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_NE(second->session, earlier);
  EXPECT_TRUE(closer.get().has_value());
}

TEST_F(SessionOpen, TracksWithoutARateAreRefusedBeforeAnyWrite) {
  const auto package = dir / "Old.dravenil";
  ASSERT_TRUE(Bundle::at(package).create().has_value());
  testing::build_at(Bundle::at(package).database(), 12);
  {
    auto conn = db::Connection::open(Bundle::at(package).database().string(), db::OpenMode::read_write);
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(testing::imported_row("a", 100).insert(*conn).has_value());
  }
  auto opened = Session::open(package, local_facts());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(),
            core::EngineError(core::EngineError::SessionCorrupt{"tracks exist but the session rate is unset"}));
  EXPECT_EQ(user_version(package), 12);
  EXPECT_TRUE(SessionLock::acquire(Bundle::at(package).lock_file()).has_value());
}

TEST_F(SessionOpen, AnOlderProjectIsMigratedAndLeftoversAreCleared) {
  const auto package = dir / "Nine.dravenil";
  const auto bundle = Bundle::at(package);
  ASSERT_TRUE(bundle.create().has_value());
  testing::build_at(bundle.database(), 9);
  std::filesystem::remove(bundle.lock_file());
  std::ofstream(bundle.media_dir() / ".tmp-0f0e0d0c") << "partial copy";
  std::ofstream(bundle.cache_dir() / ".tmp-track.f32") << "partial cache";

  auto opened = Session::open(package, local_facts());
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_EQ(opened->snapshot.title, "Seeded");
  EXPECT_TRUE(std::filesystem::is_regular_file(bundle.lock_file()));
  EXPECT_FALSE(std::filesystem::exists(bundle.media_dir() / ".tmp-0f0e0d0c"));
  EXPECT_FALSE(std::filesystem::exists(bundle.cache_dir() / ".tmp-track.f32"));
  ASSERT_TRUE(opened->session->close().has_value());
  EXPECT_EQ(user_version(package), 13);
}

}  // namespace
}  // namespace dravenil::session
