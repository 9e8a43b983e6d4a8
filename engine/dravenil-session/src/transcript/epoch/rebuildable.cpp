#include "transcript/epoch/rebuildable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>

#include "dravenil-audio/build_control.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/membership/membership.h"
#include "dravenil-core/try.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/epoch/pause_set.h"
#include "transcript/epoch/refresh.h"
#include "transcript/epoch/track_reader.h"
#include "transcript/wordless.h"

namespace dravenil::session::transcript::rebuildable {
namespace {

TrackReader reader_for(const refresh::Inputs& inputs, const audio::BuildControl& control,
                       TrackReader::Missing missing) {
  TrackReader reader(inputs.track_ids, inputs.caches, inputs.session_len, missing);
  reader.stop_when([&control] { return control.is_cancelled(); });
  return reader;
}

std::vector<PausePhase::TrackEntry> entries_of(const Open& open, const refresh::Inputs& inputs) {
  std::vector<PausePhase::TrackEntry> entries;
  entries.reserve(inputs.tracks.size());
  for (const refresh::TrackInfo& info : inputs.tracks) {
    PausePhase::TrackEntry entry{};
    std::ranges::copy(info.id.uuid().bytes(), entry.begin());
    entry[16] = open.transcripts.transcripts.contains(info.id) ? 1 : 0;
    entries.push_back(entry);
  }
  return entries;
}

// Levels are equal when both are absent or both present with the same bits.
bool same_key(const project::AudioKey& a, const project::AudioKey& b) {
  if (a.tracks != b.tracks || a.session_len != b.session_len || a.rate != b.rate) return false;
  return std::ranges::equal(a.levels, b.levels, [](const std::optional<float>& x, const std::optional<float>& y) {
    if (!x || !y) return x.has_value() == y.has_value();
    return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(*y);
  });
}

// The open state while the session is open; nothing once close has begun.
Open* live(Core& core, const std::unique_lock<std::mutex>& lock) {
  Open* open = core.usable(lock).value_or(nullptr);
  if (!open || core.closing.load()) return nullptr;
  return open;
}

// The round driver shared by both phases.
template <class Phase>
bool run(Core& core, const audio::BuildControl& control) {
  for (;;) {
    if (control.is_cancelled()) return false;
    std::optional<typename Phase::Capture> capture;
    {
      auto lock = core.command();
      Open* open = live(core, lock);
      if (!open || !Phase::due(*open)) return true;
      auto inputs = refresh::Inputs::of(*open);
      if (!inputs) return true;
      capture = Phase::capture(*open, *inputs);
    }
    if (!capture) return true;

    auto derived = Phase::derive(*capture, control);
    if (!derived) {
      const auto* unreadable = derived.error().template get_if<core::EngineError::CacheUnreadable>();
      if (!unreadable) {
        // A cancelled rebuild stops quietly; any other failure is counted.
        if (!derived.error().template get_if<core::EngineError::Cancelled>())
          core.shared().counters.rebuild_failures.fetch_add(1, std::memory_order_relaxed);
        return false;
      }
      // The track goes offline, and the next round sees it as unready.
      auto lock = core.command();
      Open* open = live(core, lock);
      if (!open) return true;
      core.take_offline(*open, unreadable->track_id);
      (void)core.reflect_with(*open, true, false);
      continue;
    }

    auto lock = core.command();
    Open* open = live(core, lock);
    if (!open || !Phase::due(*open)) return true;
    auto inputs = refresh::Inputs::of(*open);
    if (!inputs) return true;
    if (Phase::install(*open, *inputs, *capture, *derived)) continue;
    (void)core.reflect_with(*open, false, false);
    return true;
  }
}

}  // namespace

bool MembershipPhase::due(const Open& open) {
  return (static_cast<std::uint8_t>(open.transcripts.rebuild_state) & 1) != 0;
}

std::optional<MembershipPhase::Capture> MembershipPhase::capture(const Open& open, const refresh::Inputs& inputs) {
  const TranscriptStore& store = open.transcripts;
  Capture capture{inputs,
                  pause_set::levels(store, inputs),
                  {},
                  open.history.cut_snapshots(),
                  store.index.current(),
                  store.cut_sources,
                  store.kept_sources};
  capture.key = project::AudioKey::of(capture.inputs, capture.levels);
  return capture;
}

core::Result<MembershipPhase::Derived> MembershipPhase::derive(const Capture& capture,
                                                               const audio::BuildControl& control) {
  auto cache = std::make_shared<core::transcript::deletion::FrameCache>(capture.inputs.grid, capture.levels);
  const std::vector<core::transcript::membership::ActiveCut> active = refresh::active_cuts(capture.cuts);
  TrackReader reader = reader_for(capture.inputs, control, TrackReader::Missing::silence);
  const std::vector<core::Token> tokens = capture.tokens->tokens().to_vector();
  DRAVENIL_TRY(refresh::read_membership_levels(*cache, tokens, active, capture.sources, capture.kept, reader));
  return cache;
}

bool MembershipPhase::install(Open& open, const refresh::Inputs& inputs, Capture& capture, Derived& derived) {
  TranscriptStore& store = open.transcripts;
  project::AudioKey key = project::AudioKey::of(inputs, pause_set::levels(store, inputs));
  if (!same_key(key, capture.key)) return true;
  store.membership.key = std::move(key);
  store.membership.cache = std::move(derived);
  store.rebuild_state =
      store.rebuild_state == RebuildState::membership_pending ? RebuildState::current : RebuildState::pauses_pending;
  return false;
}

bool PausePhase::due(const Open& open) { return open.transcripts.rebuild_state == RebuildState::pauses_pending; }

std::optional<PausePhase::Capture> PausePhase::capture(const Open& open, const refresh::Inputs& inputs) {
  const TranscriptStore& store = open.transcripts;
  pause_set::PauseTracks tracks;
  pause_set::pause_tracks(store, inputs, tracks);
  return Capture{inputs,
                 entries_of(open, inputs),
                 store.revision,
                 inputs.long_pause,
                 inputs.session_len,
                 std::move(tracks.words),
                 pause_set::levels(store, inputs)};
}

core::Result<PausePhase::Derived> PausePhase::derive(const Capture& capture, const audio::BuildControl& control) {
  const std::size_t n = std::min({capture.inputs.tracks.size(), capture.words.size(), capture.levels.size()});
  std::vector<core::transcript::pauses::PauseTrack> tracks;
  tracks.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const refresh::TrackInfo& info = capture.inputs.tracks[i];
    tracks.push_back(
        core::transcript::pauses::PauseTrack{capture.levels[i], capture.words[i], info.id, info.cache != nullptr});
  }
  TrackReader reader = reader_for(capture.inputs, control, TrackReader::Missing::not_ready);
  return core::transcript::pauses::derive_pauses(tracks, capture.long_pause, capture.inputs.grid, reader);
}

bool PausePhase::install(Open& open, const refresh::Inputs& inputs, Capture& capture, Derived& derived) {
  TranscriptStore& store = open.transcripts;
  if (store.revision != capture.revision || inputs.long_pause != capture.long_pause ||
      inputs.session_len != capture.session_len || entries_of(open, inputs) != capture.entries)
    return true;
  store.pauses.set = std::move(derived);
  // Keyed by what was read: a track whose readiness changed meanwhile makes
  // the next refresh derive again.
  store.pauses.key = pause_set::PauseKey::of(store, capture.inputs);
  store.rebuild_state = RebuildState::current;
  wordless::store_derived(open.db.conn(), store, capture.inputs);
  return false;
}

bool run_membership(Core& core, const audio::BuildControl& control) { return run<MembershipPhase>(core, control); }
bool run_pauses(Core& core, const audio::BuildControl& control) { return run<PausePhase>(core, control); }

}  // namespace dravenil::session::transcript::rebuildable
