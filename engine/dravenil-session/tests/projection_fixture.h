#pragma once

// The open state of a new project package, projected into snapshots directly,
// for the tests of the snapshot projection.

#include <gtest/gtest.h>

#include <optional>

#include "new_open_fixture.h"
#include "snapshot/project.h"

namespace dravenil::session::testing {

class ProjectedOpen : public NewOpen {
 protected:
  core::SessionSnapshot shown(bool ubiquitous = false) {
    return snapshot::project(kSessionId, *open, ubiquitous, nullptr);
  }
};

}  // namespace dravenil::session::testing
