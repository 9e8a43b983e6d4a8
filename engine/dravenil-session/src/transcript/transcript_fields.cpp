#include "transcript/transcript_fields.h"

#include <algorithm>
#include <limits>

#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/speakers/participant_row.h"
#include "dravenil-core/transcript/speakers/talk_share.h"
#include "session/open.h"
#include "transcript/alignment_store.h"
#include "transcript/token_tallies.h"
#include "transcript/untrimmed_counts.h"

namespace dravenil::session::transcript::snapshot {

namespace {

std::uint32_t saturated(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<core::ParticipantSnapshot> participants(const Open& open,
                                                    std::shared_ptr<const core::edl::Timeline> timeline,
                                                    float& unclear) {
  const std::span<const core::transcript::speakers::ParticipantRow> rows = open.participants;
  std::vector<core::transcript::speakers::ShareParticipant> sharing;
  sharing.reserve(rows.size());
  for (const auto& row : rows) sharing.push_back(core::transcript::speakers::ShareParticipant{row.id, row.retired});
  TokenTallies& tallies = open.snapshot_memo.tallies;
  tallies.update(open.transcripts, sharing, std::move(timeline));
  const core::transcript::speakers::TalkShare share = tallies.share();
  unclear = share.unclear;

  std::vector<core::ParticipantSnapshot> shown;
  shown.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    shown.push_back(core::ParticipantSnapshot{rows[i].id, rows[i].name, rows[i].colour, share.shares[i].second,
                                              rows[i].retired, tallies.words(rows[i].id)});
  }
  return shown;
}

std::optional<core::Engine> last_engine(const Tracks& tracks, const TranscriptStore& store) {
  const core::StoredTranscript* last = nullptr;
  for (const auto& track : tracks) {
    const auto found = store.transcripts.find(track.id());
    if (found == store.transcripts.end()) continue;
    if (!last || found->second.rowid > last->rowid) last = &found->second;
  }
  return last ? std::optional(last->engine) : std::nullopt;
}

std::vector<core::Warning> warnings(const Tracks& tracks, const TranscriptStore& store, std::uint32_t orphaned) {
  std::vector<core::Warning> raised;
  for (const auto& track : tracks) {
    const auto found = store.transcripts.find(track.id());
    if (found != store.transcripts.end() && found->second.engine == core::Engine::whisper) {
      raised.push_back(core::Warning::low_filler_recall(track.id()));
    }
  }
  if (orphaned != 0) raised.push_back(core::Warning::orphaned_edits(orphaned));
  // Pauses matter only once there are words to find them between.
  if (store.transcripts.empty()) return raised;
  for (const core::TrackId& pending : store.pauses.set.unready) {
    const Track* track = tracks.find(pending);
    raised.push_back(core::Warning::transcript_stale(
        pending, track ? std::optional<std::string_view>(track->row.name) : std::nullopt, track && track->cache));
  }
  return raised;
}

std::unordered_map<core::CutId, core::CutSourceSummary> cut_sources(const TranscriptStore& store) {
  std::unordered_map<core::CutId, core::CutSourceSummary> summaries;
  const core::transcript::view::TokenIndex& index = *store.published;
  for (const auto& source : store.cut_sources) {
    const auto known =
        std::ranges::count_if(source.refs, [&](const core::ViewRef& ref) { return index.position(ref).has_value(); });
    // A later source of the same cut replaces an earlier one.
    summaries.insert_or_assign(source.cut_id,
                               core::CutSourceSummary{source.kind, saturated(static_cast<std::size_t>(known))});
  }
  return summaries;
}

}  // namespace

std::vector<core::TranscriptSnapshot> transcript_rows(const Tracks& tracks, const TranscriptStore& store,
                                                      const std::unordered_map<core::TrackId, std::uint32_t>& fillers,
                                                      UntrimmedCounts& untrimmed) {
  std::vector<core::TranscriptSnapshot> rows;
  rows.reserve(tracks.size());
  for (const auto& track : tracks) {
    core::TranscriptSnapshot row;
    row.track_id = track.id();
    const auto found = store.transcripts.find(track.id());
    if (found != store.transcripts.end()) {
      const core::StoredTranscript& stored = found->second;
      row.transcript_id = stored.id;
      row.engine = stored.engine;
      row.locale = stored.locale.text();
      row.model = stored.model;
      row.direction = core::text_direction_of_track(stored.locale);
      row.state.value = core::TranscriptState::Ready{};
      row.word_count = saturated(stored.words.size());
      row.untrimmed_count = saturated(untrimmed.of(track.id(), stored));
    } else {
      row.direction = core::text_direction_of_track(std::nullopt);
      row.state.value = core::TranscriptState::None{};
    }
    // Alignment is judged only for a transcript over audio that can be read.
    std::optional<alignment::Source> source;
    if (found != store.transcripts.end() && track.is_ready()) {
      source = alignment::Source{track.row.content_hash, track.id(), found->second.id};
    }
    row.alignment = alignment::state::transcript_alignment(store.alignment, source);
    const auto counted = fillers.find(track.id());
    row.filler_count = counted == fillers.end() ? 0 : counted->second;
    rows.push_back(std::move(row));
  }
  return rows;
}

TranscriptFields transcript_fields(const Open& open, std::shared_ptr<const core::edl::Timeline> timeline) {
  const TranscriptStore& store = open.transcripts;
  TranscriptFields fields;
  fields.orphaned_count = saturated(store.undismissed().size());
  fields.participants = participants(open, std::move(timeline), fields.unclear_share);
  fields.transcripts =
      transcript_rows(open.tracks, store, open.snapshot_memo.tallies.fillers(), open.snapshot_memo.untrimmed);
  fields.last_transcript_engine = last_engine(open.tracks, store);
  fields.warnings = warnings(open.tracks, store, fields.orphaned_count);
  fields.cut_sources = cut_sources(store);
  fields.transcript_revision = store.published->revision();
  fields.derivation_epoch = store.epoch_caches.epoch;
  return fields;
}

void TranscriptFields::fill(core::SessionSnapshot& snapshot) && {
  snapshot.transcript_revision = transcript_revision;
  snapshot.derivation_epoch = derivation_epoch;
  snapshot.transcripts = std::move(transcripts);
  snapshot.last_transcript_engine = last_transcript_engine;
  snapshot.participants = std::move(participants);
  snapshot.unclear_share = unclear_share;
  snapshot.orphaned_count = orphaned_count;
  snapshot.warnings.insert(snapshot.warnings.end(), std::make_move_iterator(warnings.begin()),
                           std::make_move_iterator(warnings.end()));
  if (cut_sources.empty()) {
    for (auto& cut : snapshot.cuts.edit()) cut.source = std::nullopt;
    return;
  }
  for (auto& cut : snapshot.cuts.edit()) {
    const auto found = cut_sources.find(cut.cut_id);
    cut.source = found == cut_sources.end() ? std::nullopt : std::optional(found->second);
  }
}

}  // namespace dravenil::session::transcript::snapshot
