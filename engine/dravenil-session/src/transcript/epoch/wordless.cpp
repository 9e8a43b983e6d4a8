#include "transcript/wordless.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/schema_steps.h"
#include "db/statement.h"
#include "db/wordless.h"
#include "dravenil-core/json.h"
#include "dravenil-core/stored_enums.h"
#include "session/open.h"
#include "transcript/epoch/pause_set.h"
#include "transcript/pause_state.h"
#include "transcript/refresh_inputs.h"
#include "transcript/transcript_store.h"

namespace dravenil::session::transcript::wordless {
namespace {

// The derivation rule the stored sets were made by.
constexpr std::uint64_t rule_version = 1;

struct PersistedKey {
  std::uint64_t rule = rule_version;
  std::vector<std::optional<core::TranscriptId>> transcripts;
  std::uint64_t long_pause = 0;
  std::vector<core::TrackId> tracks;
  std::uint64_t session_len = 0;
};

void to_json(core::json::Value& out, const PersistedKey& key) {
  core::json::ObjectWriter w(out);
  w.field("rule", key.rule);
  w.field("transcripts", key.transcripts);
  w.field("long_pause", key.long_pause);
  w.field("tracks", key.tracks);
  w.field("session_len", key.session_len);
}

using Interval = std::tuple<std::uint64_t, std::uint64_t, core::wordless::Kind>;

std::vector<core::FrameSpan> sorted_extents(const core::transcript::pauses::PauseSet& set) {
  std::vector<core::FrameSpan> extents = set.pauses;
  extents.insert(extents.end(), set.sounds.begin(), set.sounds.end());
  std::ranges::sort(extents, [](const core::FrameSpan& a, const core::FrameSpan& b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  });
  return extents;
}

}  // namespace

std::string persisted_key(const TranscriptStore& store, const refresh::Inputs& inputs) {
  PersistedKey key;
  for (const refresh::TrackInfo& track : inputs.tracks) {
    auto it = store.transcripts.find(track.id);
    key.transcripts.push_back(it == store.transcripts.end() ? std::nullopt : std::optional(it->second.id));
    key.tracks.push_back(track.id);
  }
  key.long_pause = inputs.long_pause.value;
  key.session_len = inputs.session_len.value;
  return core::json::to_text(key);
}

std::string intervals_text(const core::transcript::pauses::PauseSet& set) {
  std::vector<Interval> intervals;
  for (const core::FrameSpan& p : set.pauses)
    intervals.emplace_back(p.from.value, p.to.value, core::wordless::Kind::pause);
  for (const core::FrameSpan& s : set.sounds)
    intervals.emplace_back(s.from.value, s.to.value, core::wordless::Kind::sound);
  std::ranges::stable_sort(intervals, {}, [](const Interval& i) { return std::get<0>(i); });
  return core::json::to_text(intervals);
}

std::optional<core::transcript::pauses::PauseSet> parse_intervals(std::string_view text) {
  auto intervals = core::json::from_text<std::vector<Interval>>(text);
  if (!intervals) return std::nullopt;
  core::transcript::pauses::PauseSet set;
  for (const auto& [start, end, kind] : *intervals) {
    if (!(start < end)) return std::nullopt;
    (kind == core::wordless::Kind::pause ? set.pauses : set.sounds)
        .push_back(core::FrameSpan{core::Frames{start}, core::Frames{end}});
  }
  return set;
}

bool extents_match(const TranscriptStore& store, const refresh::Inputs& inputs,
                   const core::transcript::pauses::PauseSet& set) {
  pause_set::PauseTracks tracks;
  pause_set::pause_tracks(store, inputs, tracks);
  std::vector<std::span<const core::FrameSpan>> words(tracks.words.begin(), tracks.words.end());
  const auto candidates = core::transcript::pauses::pause_candidates(words, inputs.long_pause, inputs.session_len);
  const std::vector<core::FrameSpan> stored = sorted_extents(set);
  return std::ranges::equal(candidates, stored,
                            [](const core::transcript::pauses::PauseCandidate& c, const core::FrameSpan& s) {
                              return c.start == s.from && c.end == s.to;
                            });
}

void store_derived(db::Connection& db, const TranscriptStore& store, const refresh::Inputs& inputs) {
  if (!store.pauses.set.unready.empty()) return;
  auto statement =
      db::Statement::prepare(db, "INSERT OR REPLACE INTO wordless_set (singleton, key, intervals) VALUES (1, ?1, ?2)");
  if (!statement) return;
  statement->bind(1, persisted_key(store, inputs)).bind(2, intervals_text(store.pauses.set));
  // The stored copy only spares a later open some reading: failing to write
  // it changes nothing now.
  (void)statement->run();
}

namespace {

// The stored row, when the table exists and holds one; any failure to read
// it leaves nothing to install.
std::optional<db::wordless::StoredRow> stored_row(db::Connection& db) {
  auto missing = db::schema_v11::missing(db);
  if (!missing || *missing) return std::nullopt;
  auto row = db::wordless::load_wordless(db);
  if (!row) return std::nullopt;
  return std::move(*row);
}

}  // namespace

void install_stored(Open& open) {
  auto row = stored_row(open.db.conn());
  if (!row) return;
  auto set = parse_intervals(row->intervals);
  if (!set) return;
  auto inputs = refresh::Inputs::of(open);
  if (!inputs) return;
  TranscriptStore& store = open.transcripts;
  if (store.rebuild_state != RebuildState::all_pending) return;
  if (!std::ranges::all_of(inputs->tracks, [](const refresh::TrackInfo& t) { return t.cache != nullptr; })) return;
  if (row->key != persisted_key(store, *inputs)) return;
  if (!extents_match(store, *inputs, *set)) return;
  store.pauses.key = pause_set::PauseKey::of(store, *inputs);
  store.pauses.set = std::move(*set);
  store.rebuild_state = RebuildState::membership_pending;
}

}  // namespace dravenil::session::transcript::wordless
