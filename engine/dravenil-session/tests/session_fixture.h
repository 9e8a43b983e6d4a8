#pragma once

// A new project package and the core state of its open session, assembled from
// their parts, for the tests of the session object.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "db/database.h"
#include "db_fixture.h"
#include "dravenil-session/session/session.h"
#include "session/bundle.h"
#include "session/open.h"
#include "session/session_lock.h"

namespace dravenil::session::testing {

// The facts of a project on a local volume with the studio engine present.
inline OpenFacts local_facts() {
  OpenFacts facts;
  facts.studio_engine_identity = "maker/voice-isolation";
  return facts;
}

// A package at `package` holding a new database titled `title`.
inline void make_package(const std::filesystem::path& package, const std::string& title = "Interview") {
  auto made = Bundle::at(package).create();
  ASSERT_TRUE(made.has_value()) << made.error().message();
  auto db = db::Database::create_with(Bundle::at(package).database(), kSessionId, title, db::migrate::steps());
  ASSERT_TRUE(db.has_value()) << db.error().message();
  ASSERT_TRUE(db::Database::close(std::move(*db)).has_value());
}

// The open state of an existing package: locked, database writable.
inline std::optional<Open> open_state(const std::filesystem::path& package, const std::string& title = "Interview") {
  auto db = open_for_writing(Bundle::at(package).database());
  EXPECT_TRUE(db.has_value()) << db.error().message();
  auto lock = SessionLock::acquire(Bundle::at(package).lock_file());
  EXPECT_TRUE(lock.has_value()) << lock.error().message();
  if (!db || !lock) return std::nullopt;
  return Open{.db = std::move(*db), .lock = std::move(*lock), .title = title};
}

}  // namespace dravenil::session::testing
