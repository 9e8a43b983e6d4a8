// The forced-alignment commands of an open project. Begin, store and fail run
// under the core lock and take the alignment table's lock inside it; the
// others take that lock alone and answer UnknownSession once close has begun.
// A pass commits with the table locked and its job live, so a cancel lands
// either before the commit (which then rolls back) or after it.

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "db/alignment.h"
#include "db/errors.h"
#include "db/requests.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/enum_names.h"
#include "dravenil-core/transcript/alignment/alignment_conversion.h"
#include "dravenil-core/transcript/alignment/alignment_pass.h"
#include "dravenil-core/transcript/alignment/alignment_spelling.h"
#include "dravenil-core/transcript/alignment/validity_basis.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/try.h"
#include "dravenil-session/session/session.h"
#include "dravenil-session/transcript/alignment_commands.h"
#include "session/command.h"
#include "session/core.h"
#include "session/open.h"
#include "transcript/alignment_jobs.h"
#include "transcript/alignment_store.h"
#include "transcript/commit.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/shared.h"

namespace dravenil::session {

namespace {

namespace align = core::transcript::alignment;
using core::AlignmentOutcome;
using core::EngineError;
using transcript::alignment::Job;
using Written = std::expected<void, db::SqlError>;

core::Result<void> still_open(const Core& core) {
  if (core.closing.load(std::memory_order_acquire)) return std::unexpected(EngineError::UnknownSession{});
  return {};
}

// The frames a job covers: a window's, or the whole track.
std::pair<std::uint64_t, std::uint64_t> range_of(const Job& job) {
  if (const auto* window = std::get_if<core::AlignmentKind::Window>(&job.kind.value)) {
    return {window->from.value, window->to.value};
  }
  return {0, job.frames};
}

bool is_whole(const Job& job) { return std::holds_alternative<core::AlignmentKind::Whole>(job.kind.value); }

// The failures already stored for `source` by this aligner.
std::vector<core::AlignmentFailure> earlier_failures(const Open& open, const transcript::alignment::Source& source) {
  std::vector<core::AlignmentFailure> failures;
  for (const core::StoredPass& pass : open.transcripts.alignment.passes) {
    if (pass.content_hash != source.content_hash || pass.track_id != source.track ||
        pass.transcript_id != source.transcript || !pass.outcome || !align::profile::is_trusted(pass.profile)) {
      continue;
    }
    failures.push_back(*pass.outcome);
  }
  return failures;
}

// The words to align, from the published epoch: the job's track's engine
// words of its transcript that have a validity basis, within a window's
// frames, numbered from 0 in transcript order.
core::Result<std::vector<core::WordBasis>> word_basis(const transcript::epoch::EpochView& view, const Job& job) {
  std::vector<core::Token> own;
  for (const core::Token& token : view.tokens->tokens()) {
    const auto* word = align::engine_word(token);
    if (word == nullptr || token.track != job.track || word->transcript_id != job.source.transcript) continue;
    own.push_back(token);
  }
  const auto bases = align::validity::basis(own);
  const auto [from, to] = range_of(job);
  const double rate = job.session_rate;
  std::vector<core::WordBasis> words;
  for (const core::Token& token : own) {
    if (!(token.start.value < to && from < token.end.value)) continue;
    const auto basis = bases.find(core::TokenRef{*align::engine_word(token)});
    if (basis == bases.end()) continue;
    if (words.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(EngineError::InvalidRange{});
    // The corrected text is what was said; the aligner matches it to the audio.
    std::string text(token.own_text());
    auto spellings = align::spelling::words(text);
    words.push_back(core::WordBasis{static_cast<std::uint32_t>(words.size()), std::move(text),
                                    static_cast<double>(token.start.value) / rate,
                                    static_cast<double>(token.end.value) / rate, std::move(spellings), basis->second});
  }
  return words;
}

// Commits `writes` with the alignment table locked and `job` live, ending it
// with `outcome` under that lock. A job that ended meanwhile answers its own
// error; a failed commit of a live job cancels it.
core::Result<void> commit_pass(Open& open, transcript::shared::Shared& shared, const core::JobId& job,
                               const transcript::commit::Writes& writes, const AlignmentOutcome& outcome) {
  std::optional<transcript::shared::Locked<transcript::alignment::AlignmentJobs>> table;
  const auto committed = transcript::commit::commit(open, std::nullopt, std::nullopt, writes, [&] {
    table.emplace(shared.alignment());
    return (*table)->live(job).has_value();
  });
  if (!table) table.emplace(shared.alignment());
  if (!committed) {
    if (auto live = (*table)->live(job); !live) return std::unexpected(std::move(live.error()));
    (*table)->end(job, AlignmentOutcome{AlignmentOutcome::Cancelled{}});
    return std::unexpected(committed.error());
  }
  (*table)->end_committed(job, outcome);
  return {};
}

core::StoredPass pass_of(const Job& job, std::uint64_t seq) {
  core::StoredPass pass;
  pass.profile = job.profile;
  pass.content_hash = job.source.content_hash;
  pass.track_id = job.track;
  pass.transcript_id = job.source.transcript;
  pass.created_seq = seq;
  pass.kind = is_whole(job) ? align::PassKind::whole : align::PassKind::window;
  return pass;
}

core::Result<std::uint64_t> next_pass(Open& open) {
  auto seq = db::alignment::next_alignment_seq(open.db.conn());
  if (!seq) return std::unexpected(db::failure(open.db.path(), seq.error()));
  return static_cast<std::uint64_t>(*seq);
}

}  // namespace

core::Result<core::JobId> Session::begin_alignment(const core::RequestId& request, const core::TrackId& track_id,
                                                   const core::AlignmentKind& kind, std::string_view profile) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  if (auto earlier =
          DRAVENIL_TRY(ReplayStored<core::JobId>{transcript::RequestKind::alignment_begin}(locked, request))) {
    return *earlier;
  }
  DRAVENIL_TRY(align::profile::require_profile(profile));
  Open& open = locked.open();
  core_->absorb_faults(open);
  const Track* track = open.tracks.find(track_id);
  if (track == nullptr) return std::unexpected(EngineError::UnknownTrack{});
  if (!track->is_ready() || !track->cache) return std::unexpected(EngineError::TrackNotReady{track_id});
  const auto stored = open.transcripts.transcripts.find(track_id);
  if (stored == open.transcripts.transcripts.end()) {
    return std::unexpected(EngineError::AlignmentNotApplicable{core::NotApplicable::no_transcript});
  }
  const core::StoredTranscript& transcript = stored->second;
  if (const auto* window = std::get_if<core::AlignmentKind::Window>(&kind.value)) {
    if (!(window->from < window->to)) return std::unexpected(EngineError::InvalidRange{});
  } else if (core_->shared().alignment()->in_progress(track_id)) {
    return std::unexpected(EngineError::AlignmentInProgress{track_id});
  }
  const transcript::alignment::Source source{track->row.content_hash, track_id, transcript.id};
  const core::Frames frames = track->length();
  if (!open.rate || frames.value == 0) return std::unexpected(EngineError::TrackNotReady{track_id});

  Job job;
  job.kind = kind;
  job.failures = earlier_failures(open, source);
  job.source = source;
  job.track = track_id;
  job.cache = track->cache;
  job.limits = align::ScreenLimits::of(transcript.engine);
  job.profile = std::string(job.limits.profile);
  job.row = align::profile::row(align::profile::subtag(transcript.locale.text()));
  job.whisper = transcript.engine == core::Engine::whisper;
  job.frames = frames.value;
  job.session_rate = open.rate->value;
  const core::JobId id = core::JobId::make();
  DRAVENIL_TRY(commit_with_result(open.db, request, transcript::RequestKind::alignment_begin, id,
                                  [](db::Transaction&) -> Written { return {}; }));
  core_->shared().alignment()->register_job(id, std::move(job));
  return id;
}

core::Result<core::AlignmentWords> Session::alignment_words(const core::JobId& job) const {
  DRAVENIL_TRY(still_open(*core_));
  const auto view = core_->shared().epoch();
  auto table = core_->shared().alignment();
  Job* live = DRAVENIL_TRY(table->live(job));
  if (!live->words) live->words = DRAVENIL_TRY(word_basis(*view, *live));
  core::AlignmentWords words;
  words.blank = 0;
  words.separator = 4;
  words.anchors = DRAVENIL_TRY(live->anchors());
  return words;
}

core::Result<std::vector<bool>> Session::screen_alignment(const core::JobId& job,
                                                          std::span<const transcript::ScreenWord> screened) const {
  DRAVENIL_TRY(still_open(*core_));
  auto table = core_->shared().alignment();
  const Job* live = DRAVENIL_TRY(table->live(job));
  const std::vector<core::Anchor> anchors = DRAVENIL_TRY(live->anchors());
  std::vector<core::Anchor> named;
  std::vector<core::RawWord> raw;
  for (std::size_t i = 0; i < screened.size(); ++i) {
    const std::uint32_t index = screened[i].index;
    if ((i > 0 && index <= screened[i - 1].index) || index >= anchors.size()) {
      return std::unexpected(EngineError::InvalidWordList{index, core::WordListCode::invalid_index});
    }
    named.push_back(anchors[index]);
    raw.push_back(core::RawWord{index, screened[i].start_s, screened[i].end_s, 0});
  }
  auto verdicts = align::conversion::screen(live->limits, named, raw);
  if (!verdicts) return std::unexpected(verdicts.error().engine_error());
  return std::move(*verdicts);
}

core::Result<transcript::AlignmentJobSource> Session::alignment_job_source(const core::JobId& job) const {
  DRAVENIL_TRY(still_open(*core_));
  auto table = core_->shared().alignment();
  const Job* live = DRAVENIL_TRY(table->live(job));
  const auto [first, end] = range_of(*live);
  return transcript::AlignmentJobSource{live->track, first, end, live->session_rate};
}

core::Result<std::vector<float>> Session::read_for_alignment_job(const core::JobId& job, std::uint64_t start,
                                                                 std::uint64_t length) const {
  DRAVENIL_TRY(still_open(*core_));
  auto table = core_->shared().alignment();
  Job* live = DRAVENIL_TRY(table->live(job));
  const auto [first, end] = range_of(*live);
  if (length > std::numeric_limits<std::uint64_t>::max() - start || start < first || start + length > end) {
    return std::unexpected(EngineError::InvalidRange{});
  }
  // Reading is the job's progress: how far into its range it has read.
  const float reached = static_cast<float>(static_cast<double>(start + length - first) /
                                           static_cast<double>(std::max<std::uint64_t>(end - first, 1)));
  float fraction = 0.0F;
  if (const auto* running = std::get_if<core::AlignmentJobState::Running>(&live->state.value)) {
    fraction = running->fraction;
  }
  if (!std::holds_alternative<core::AlignmentJobState::Storing>(live->state.value)) {
    live->state = core::AlignmentJobState{core::AlignmentJobState::Running{std::max(fraction, reached)}};
  }
  if (!live->cache) return std::unexpected(EngineError::Cancelled{});
  const core::TrackId track = live->track;
  const std::shared_ptr<const audio::TrackCache> cache = live->cache;
  table.unlock();
  auto samples = cache->read(start, length, core_->shared().epoch()->session_len.value);
  if (!samples) return std::unexpected(core_->read_failed(track, std::move(samples.error())));
  return std::move(*samples);
}

core::Result<float> Session::alignment_progress(const core::JobId& job) const {
  DRAVENIL_TRY(still_open(*core_));
  auto table = core_->shared().alignment();
  const Job* live = DRAVENIL_TRY(table->live(job));
  if (const auto* running = std::get_if<core::AlignmentJobState::Running>(&live->state.value)) {
    return running->fraction;
  }
  return std::holds_alternative<core::AlignmentJobState::Storing>(live->state.value) ? 1.0F : 0.0F;
}

core::Result<void> Session::cancel_alignment(const core::JobId& job) {
  DRAVENIL_TRY(still_open(*core_));
  return core_->shared().alignment()->cancel(job);
}

core::Result<core::AlignmentOutcome> Session::store_alignment(const core::JobId& job_id, const core::RequestId& request,
                                                              core::ComputeUnits units,
                                                              std::span<const core::RawWord> raw) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  if (auto earlier =
          DRAVENIL_TRY(ReplayStored<AlignmentOutcome>{transcript::RequestKind::alignment_store}(locked, request))) {
    return *earlier;
  }
  Open& open = locked.open();
  auto& shared = core_->shared();
  Job job;
  {
    auto table = shared.alignment();
    job = *DRAVENIL_TRY(table->live(job_id));
  }
  if (transcript::alignment::state::source(open, job.track) != job.source) {
    shared.alignment()->end(job_id, AlignmentOutcome{AlignmentOutcome::StaleSource{}});
    return AlignmentOutcome{AlignmentOutcome::StaleSource{}};
  }
  if (!job.words) return std::unexpected(EngineError::InvalidRange{});
  const std::vector<core::Anchor> anchors = DRAVENIL_TRY(job.anchors());
  auto converted = align::conversion::convert(job.limits, job.row, anchors, raw, core::SampleRate{job.session_rate},
                                              core::Frames{job.frames}, is_whole(job) && job.whisper);
  if (!converted) return std::unexpected(converted.error().engine_error());

  core::StoredPass pass = pass_of(job, DRAVENIL_TRY(next_pass(open)));
  pass.compute_units = units;
  for (const core::ConvertedWord& word : *converted) {
    pass.words.push_back(align::AlignmentRow::of((*job.words)[word.index].basis, word));
  }
  {
    auto table = shared.alignment();
    Job* live = DRAVENIL_TRY(table->live(job_id));
    live->state = core::AlignmentJobState{core::AlignmentJobState::Storing{}};
  }
  const AlignmentOutcome stored{AlignmentOutcome::Stored{}};
  DRAVENIL_TRY(commit_pass(
      open, shared, job_id,
      [&](db::Transaction& tx) -> Written {
        DRAVENIL_TRY(db::alignment::insert_alignment(tx.conn(), pass));
        if (pass.kind == align::PassKind::whole) {
          DRAVENIL_TRY(db::alignment::prune_alignment(tx.conn(), pass.transcript_id, pass.created_seq));
        }
        return db::requests::insert_request(tx, request, core::to_name(transcript::RequestKind::alignment_store),
                                            stored);
      },
      stored));
  auto& store = open.transcripts.alignment;
  if (pass.kind == align::PassKind::whole) {
    store.prune(pass.transcript_id, pass.created_seq);
  } else {
    ++store.generation;
  }
  store.passes.push_back(std::move(pass));
  (void)core_->reflect_with(open, false, false);
  shared.alignment()->published(job_id);
  return stored;
}

core::Result<void> Session::fail_alignment(const core::JobId& job_id, core::AlignmentFailure failure) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  Open& open = locked.open();
  auto& shared = core_->shared();
  Job job;
  {
    auto table = shared.alignment();
    auto live = table->live(job_id);
    if (!live) {
      // A job that ended otherwise than cancelled takes a late failure quietly.
      if (live.error().is<EngineError::JobEnded>()) return {};
      return std::unexpected(std::move(live.error()));
    }
    job = **live;
  }
  if (transcript::alignment::state::source(open, job.track) != job.source) {
    shared.alignment()->end(job_id, AlignmentOutcome{AlignmentOutcome::StaleSource{}});
    return {};
  }
  const AlignmentOutcome failed{AlignmentOutcome::Failed{failure}};
  if (!is_whole(job)) {
    shared.alignment()->end(job_id, failed);
    return {};
  }
  core::StoredPass pass = pass_of(job, DRAVENIL_TRY(next_pass(open)));
  pass.outcome = failure;
  pass.retried = std::ranges::find(job.failures, failure) != job.failures.end();
  DRAVENIL_TRY(commit_pass(
      open, shared, job_id,
      [&](db::Transaction& tx) -> Written { return db::alignment::insert_alignment(tx.conn(), pass); }, failed));
  auto& store = open.transcripts.alignment;
  store.failed_here.insert(job.source);
  store.passes.push_back(std::move(pass));
  ++store.generation;
  (void)core_->reflect_with(open, false, false);
  shared.alignment()->published(job_id);
  return {};
}

}  // namespace dravenil::session
