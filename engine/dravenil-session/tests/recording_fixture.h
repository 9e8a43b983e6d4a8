#pragma once

// A project package with takes left in chosen states: the rows a take's
// prepare and checkpoints would have stored, and recorded files with a given
// number of frames (and stray bytes) written straight to disk.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "db/database.h"
#include "db_fixture.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-core/ids.h"
#include "recording/source.h"
#include "session/bundle.h"
#include "temp_dir.h"

namespace dravenil::session::testing {

inline const core::RecordingId kRecording = *core::RecordingId::parse("7a000000-0000-4000-8000-00000000000a");

// The stored counters of a take.
struct TakeRows {
  std::string state = "recording";
  std::uint32_t rate = 48000;
  std::int64_t captured = 0;
  std::int64_t written = 0;
  std::int64_t checkpoint = 0;
  std::optional<std::int64_t> usable = std::nullopt;
  std::optional<std::string> failure = std::nullopt;
  std::string started = "1700000000";
};

// Sample i of input n: a ramp that differs per input, so a copy of the wrong
// input or the wrong prefix never compares equal.
inline float sample(std::uint32_t input, std::uint64_t i) {
  return static_cast<float>(input + 1) * 0.01F + static_cast<float>(i % 997) * 0.0005F;
}

inline std::string sample_bytes(std::uint32_t input, std::uint64_t first, std::uint64_t count) {
  std::string bytes;
  bytes.reserve(count * 4);
  for (std::uint64_t i = first; i < first + count; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(sample(input, i));
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((bits >> (8 * b)) & 0xff));
  }
  return bytes;
}

class RecordedPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    package = dir / "Take.dravenil";
    ASSERT_TRUE(Bundle::at(package).create().has_value());
    auto made = db::Database::create_with(Bundle::at(package).database(), kSessionId, "Take", db::migrate::steps());
    ASSERT_TRUE(made.has_value()) << made.error().message();
    db.emplace(std::move(*made));
  }

  Connection& conn() { return db->conn(); }

  // The take's row and one input row per name, the inputs naming their
  // source files with no hash, as preparing and checkpointing leave them.
  void add_take(const core::RecordingId& id, const TakeRows& rows, const std::vector<std::string>& names) {
    exec(conn(),
         fmt::format("INSERT INTO recordings(id,request_id,state,session_rate,started_utc,captured_frames,"
                     "written_frames,checkpoint_frames,usable_frames,failure_code) VALUES('{}','{}','{}',{},"
                     "'{}',{},{},{},{},{})",
                     id.to_string(), core::RequestId::make().to_string(), rows.state, rows.rate, rows.started,
                     rows.captured, rows.written, rows.checkpoint, rows.usable ? std::to_string(*rows.usable) : "NULL",
                     rows.failure ? "'" + *rows.failure + "'" : "NULL"));
    for (std::uint32_t n = 0; n < names.size(); ++n) {
      exec(conn(), fmt::format("INSERT INTO recording_inputs(recording_id,ordinal,name,source_path,written_frames) "
                               "VALUES('{}',{},'{}','{}',{})",
                               id.to_string(), n, names[n], recording::source::relative(id, n, false), rows.written));
    }
  }

  void add_cue(const core::RecordingId& id, int number, std::int64_t frame, std::string_view disposition) {
    exec(conn(), fmt::format("INSERT INTO recording_cues VALUES('{}',{},'{}',{},'{}')", id.to_string(), number,
                             core::RequestId::make().to_string(), frame, disposition));
  }

  std::filesystem::path take_dir(const core::RecordingId& id = kRecording) const {
    return recording::source::directory(package, id);
  }

  std::filesystem::path file(const core::RecordingId& id, std::uint32_t n, bool sealed) const {
    return package / "media" / recording::source::relative(id, n, sealed);
  }

  // Input n's file: the open header (or the sealed one for `frames`), the ramp
  // of `frames` samples and `partial` stray bytes.
  std::filesystem::path write_file(const core::RecordingId& id, std::uint32_t n, std::uint64_t frames,
                                   std::size_t partial = 0, bool sealed_kind = false, bool sealed_header = false,
                                   std::uint32_t rate = 48000) {
    std::filesystem::create_directories(take_dir(id));
    const auto path = file(id, n, sealed_kind);
    const auto header = audio::recorded_caf::header(rate, sealed_header, frames);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    const auto bytes = sample_bytes(n, 0, frames);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (std::size_t b = 0; b < partial; ++b) out.put('\x7f');
    return path;
  }

  // A take that stopped cleanly: sources of `frames` frames, their sealed
  // copies and the rows the seal stores.
  void seal_take(const core::RecordingId& id, const std::vector<std::string>& names, std::uint64_t frames,
                 std::uint32_t rate = 48000) {
    TakeRows rows{.state = "sealed",
                  .rate = rate,
                  .captured = static_cast<std::int64_t>(frames),
                  .written = static_cast<std::int64_t>(frames),
                  .checkpoint = static_cast<std::int64_t>(frames),
                  .usable = static_cast<std::int64_t>(frames)};
    add_take(id, rows, names);
    for (std::uint32_t n = 0; n < names.size(); ++n) {
      write_file(id, n, frames, 0, false, false, rate);
      auto sealed = recording::source::repair(package, id, n, rate, frames);
      ASSERT_TRUE(sealed.has_value()) << sealed.error().message();
      exec(conn(), fmt::format("UPDATE recording_inputs SET source_path='{}',sealed_hash='{}' WHERE "
                               "recording_id='{}' AND ordinal={}",
                               sealed->relative, sealed->hash.to_string(), id.to_string(), n));
    }
  }

  std::string recordings() {
    return dump(conn(), "recordings",
                {"id", "state", "captured_frames", "written_frames", "checkpoint_frames", "usable_frames",
                 "failure_code", "generation"});
  }
  std::string inputs() {
    return dump(conn(), "recording_inputs",
                {"recording_id", "ordinal", "source_path", "sealed_hash", "written_frames"});
  }

  TempDir dir;
  std::filesystem::path package;
  std::optional<db::Database> db;
};

}  // namespace dravenil::session::testing
