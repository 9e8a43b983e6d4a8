#pragma once

// A session opened over the ground of EpochFixture (ready tracks at 100 Hz
// with stored transcripts), for the tests of commands that edit and read it.
// The tracks are written to the project database before the session opens.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/edit_append.h"
#include "db/settings.h"
#include "dravenil-core/edit_history.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-session/session/session.h"
#include "epoch_fixture.h"
#include "session/core.h"

namespace dravenil::session::testing {

class CommandSession : public EpochFixture {
 protected:
  void TearDown() override {
    if (session) session->wait_for_jobs();
  }

  // Opens the session over `open`.
  void start() {
    // The locale as a new project's database holds it (the durations are the
    // ground's own).
    auto settings = db::settings::load_settings(open->db.conn());
    ASSERT_TRUE(settings.has_value()) << settings.error().message();
    open->settings.default_locale = settings->default_locale;
    for (const Track& track : open->tracks) ASSERT_TRUE(track.row.insert(open->db.conn()).has_value());
    auto core = Core::make(package(), true, false, kSessionId, std::move(*open));
    open.reset();
    ASSERT_TRUE(core.has_value()) << core.error().message();
    session = Session::make(std::move(*core));
    // As an open does once the session stands: derive and publish the
    // transcript's first epoch.
    auto held = session->core().command();
    (void)session->core().reflect_with(*session->core().state(held), true, false);
  }

  // Records `edits` as a batch under `request` before the session opens, as
  // an earlier command would have, and stores it.
  void seed_batch(const core::RequestId& request, std::vector<core::NewEdit> edits) {
    auto recorded = open->history.record_batch(request, std::move(edits));
    ASSERT_TRUE(recorded.has_value() && recorded->append);
    auto tx = open->db.transaction();
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(db::edits::write_append(*tx, *recorded->append).has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }

  Core& core() { return session->core(); }

  // Who each word of the published view over [0, 300) is given to.
  std::vector<std::optional<core::ParticipantId>> word_speakers() {
    std::vector<std::optional<core::ParticipantId>> speakers;
    auto page = session->view(core::Frames{0}, core::Frames{300}, true);
    EXPECT_TRUE(page.has_value());
    if (!page) return speakers;
    for (const auto& token : page->tokens) {
      if (token.kind == core::TokenKind::word) speakers.push_back(token.speaker.participant);
    }
    return speakers;
  }

  template <class Body>
  auto with_open(Body&& body) {
    auto held = core().command();
    return body(*core().state(held));
  }

  std::int64_t count(std::string_view sql) {
    return with_open([&](Open& state) { return scalar(state.db.conn(), sql); });
  }

  std::shared_ptr<Session> session;
};

}  // namespace dravenil::session::testing
