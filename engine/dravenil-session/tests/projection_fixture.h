#pragma once

// The open state of a new project package, projected into snapshots directly,
// for the tests of the snapshot projection.

#include <gtest/gtest.h>

#include <optional>

#include "dravenil-session/snapshot/project.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {

class ProjectedOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto package = dir / "p.dravenil";
    make_package(package);
    auto made = open_state(package);
    ASSERT_TRUE(made.has_value());
    open.emplace(std::move(*made));
  }

  core::SessionSnapshot shown(bool ubiquitous = false) {
    return snapshot::project(kSessionId, *open, ubiquitous, nullptr);
  }

  TempDir dir;
  std::optional<Open> open;
};

}  // namespace dravenil::session::testing
