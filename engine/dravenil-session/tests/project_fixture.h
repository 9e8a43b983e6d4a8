#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "db/database.h"
#include "db_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {

// A new project's database, titled "Interview", in a folder of its own.
class ProjectDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = db::Database::create_with(dir / "session.sqlite", kSessionId, "Interview", db::migrate::steps());
    ASSERT_TRUE(made.has_value()) << made.error().message();
    db.emplace(std::move(*made));
  }

  Connection& conn() { return db->conn(); }

  TempDir dir;
  std::optional<db::Database> db;
};

}  // namespace dravenil::session::testing
