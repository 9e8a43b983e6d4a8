#include "dravenil-core/engine_error.h"

#include <fmt/core.h>

namespace dravenil::core {
namespace {

using E = EngineError;

// Codes in wire order: codes[tag - 1].
constexpr std::array<std::string_view, E::kind_count> codes{
    "unknown_session",
    "unknown_track",
    "unknown_lane",
    "unknown_cut",
    "listing_stopped",
    "cut_not_active",
    "io_error",
    "media_unreadable",
    "media_missing",
    "cache_unreadable",
    "track_not_ready",
    "insufficient_disk_space",
    "rate_mismatch",
    "session_locked",
    "session_corrupt",
    "session_on_network_volume",
    "migration_failed",
    "project_too_old",
    "alignment_in_progress",
    "alignment_not_applicable",
    "invalid_range",
    "placement_invariant",
    "unknown_profile",
    "cut_out_of_range",
    "invalid_fade",
    "cancelled",
    "render_failed",
    "nothing_to_undo",
    "nothing_to_redo",
    "request_id_reused",
    "unknown_model",
    "unknown_edit",
    "transcription_in_progress",
    "unknown_job",
    "job_ended",
    "engine_unavailable",
    "speech_assets_unavailable",
    "unsupported_locale",
    "invalid_word_list",
    "model_invalid",
    "model_in_use",
    "unknown_token",
    "stale_token",
    "token_already_cut",
    "invalid_correction",
    "unknown_participant",
    "participant_retired",
    "participant_in_use",
    "invalid_setting",
    "session_busy",
    "stale_epoch",
    "review_required",
    "speaker_detection_in_progress",
    "stale_source",
    "incomplete_activity",
    "unknown_lease",
    "unknown_plan",
    "plan_has_no_audio",
    "plan_basis_mismatch",
    "invalid_anchor",
    "unknown_chapter",
    "chapter_removed",
    "unsupported_file",
    "encode_failed",
};
static_assert(std::variant_size_v<E::Kind> == E::kind_count);

std::string text(const E::UnknownSession&) { return "unknown session"; }
std::string text(const E::UnknownTrack&) { return "unknown track"; }
std::string text(const E::UnknownLane&) { return "unknown speaker lane"; }
std::string text(const E::UnknownCut&) { return "unknown cut"; }
std::string text(const E::ListingStopped&) { return "the clean-up listing is stopped; the session closes"; }
std::string text(const E::CutNotActive& e) { return fmt::format("cut {} is undone or removed", e.cut_id); }
std::string text(const E::IoError& e) { return fmt::format("file system error at {}: {}", e.path, e.reason); }
std::string text(const E::MediaUnreadable& e) { return fmt::format("cannot read media {}: {}", e.path, e.reason); }
std::string text(const E::MediaMissing& e) {
  return fmt::format("original media of track {} is missing from media/", e.track_id);
}
std::string text(const E::CacheUnreadable& e) { return fmt::format("cache of track {} is unreadable", e.track_id); }
std::string text(const E::TrackNotReady& e) { return fmt::format("track {} is not ready", e.track_id); }
std::string text(const E::InsufficientDiskSpace& e) {
  return fmt::format("not enough disk space: {} bytes needed, {} bytes available", e.needed, e.available);
}
std::string text(const E::RateMismatch& e) {
  return fmt::format("sample rate mismatch: expected {}, found {}", e.expected, e.found);
}
std::string text(const E::SessionLocked&) { return "session is open in another process"; }
std::string text(const E::SessionCorrupt& e) { return fmt::format("session database is corrupt: {}", e.detail); }
std::string text(const E::SessionOnNetworkVolume& e) {
  return fmt::format("session {} is not on a local volume", e.path);
}
std::string text(const E::MigrationFailed& e) {
  return fmt::format("schema migration from version {} to {} failed: {}", e.from, e.to, e.reason);
}
std::string text(const E::ProjectTooOld& e) {
  return fmt::format("project schema {} is below minimum {}", e.found, e.minimum);
}
std::string text(const E::AlignmentInProgress& e) {
  return fmt::format("track {} is already being aligned", e.track_id);
}
std::string text(const E::AlignmentNotApplicable& e) {
  // The reason keeps the spelling of its variant name in this text.
  switch (e.reason) {
    case NotApplicable::no_transcript:
      break;
  }
  return "alignment is not applicable: NoTranscript";
}
std::string text(const E::InvalidRange&) { return "invalid range: start must precede end within the session"; }
std::string text(const E::PlacementInvariant& e) {
  return fmt::format("placement invariant failed for cut {}", e.cut_id);
}
std::string text(const E::UnknownProfile&) { return "unknown aligner profile"; }
std::string text(const E::CutOutOfRange&) { return "cut range intersects an active cut or lies outside its bounds"; }
std::string text(const E::InvalidFade&) { return "invalid fade: it must be even and no longer than the cut"; }
std::string text(const E::Cancelled&) { return "cancelled"; }
std::string text(const E::RenderFailed& e) { return fmt::format("render failed: {}", e.reason); }
std::string text(const E::NothingToUndo&) { return "nothing to undo"; }
std::string text(const E::NothingToRedo&) { return "nothing to redo"; }
std::string text(const E::RequestIdReused& e) {
  return fmt::format("request id {} was already used by a different command", e.request_id);
}
std::string text(const E::UnknownModel& e) { return fmt::format("unknown model {}", e.model_id); }
std::string text(const E::UnknownEdit&) { return "unknown orphaned edit"; }
std::string text(const E::TranscriptionInProgress& e) {
  return fmt::format("track {} is already being transcribed", e.track_id);
}
std::string text(const E::UnknownJob&) { return "unknown transcription job"; }
std::string text(const E::JobEnded& e) { return fmt::format("transcription job {} has ended", e.job); }
std::string text(const E::EngineUnavailable& e) {
  return fmt::format("engine {} is unavailable: {}", e.engine, e.code);
}
std::string text(const E::SpeechAssetsUnavailable& e) {
  return fmt::format("speech assets for {} are not installed", e.locale);
}
std::string text(const E::UnsupportedLocale& e) {
  return fmt::format("engine {} does not support locale {}", e.engine, e.locale);
}
std::string text(const E::InvalidWordList& e) {
  return fmt::format("invalid word list: word {} is refused ({})", e.index, e.code);
}
std::string text(const E::ModelInvalid& e) { return fmt::format("invalid model pack: {}", e.code); }
std::string text(const E::ModelInUse& e) { return fmt::format("model {} is in use by a job", e.model_id); }
std::string text(const E::UnknownToken&) { return "unknown token"; }
std::string text(const E::StaleToken&) { return "the token changed since the view was read"; }
std::string text(const E::TokenAlreadyCut& e) { return fmt::format("token is already cut by cut {}", e.cut_id); }
std::string text(const E::InvalidCorrection&) { return "invalid correction"; }
std::string text(const E::UnknownParticipant&) { return "unknown participant"; }
std::string text(const E::ParticipantRetired&) { return "participant is retired"; }
std::string text(const E::ParticipantInUse&) { return "participant is assigned to a track"; }
std::string text(const E::InvalidSetting& e) { return fmt::format("setting {} is out of range", e.name); }
std::string text(const E::SessionBusy&) { return "session is busy; retry"; }
std::string text(const E::StaleEpoch& e) {
  return fmt::format("the clean-up list is stale; the current epoch is {}", e.current);
}
std::string text(const E::ReviewRequired& e) {
  return fmt::format("{} review-marked rows are not listed as reviewed", e.refs.size());
}
std::string text(const E::SpeakerDetectionInProgress& e) {
  return fmt::format("speakers are already being detected on track {}", e.track_id);
}
std::string text(const E::StaleSource&) { return "the track's audio changed since detection began"; }
std::string text(const E::IncompleteActivity&) { return "speaker activity does not cover the track"; }
std::string text(const E::UnknownLease&) { return "unknown model slot lease"; }
std::string text(const E::UnknownPlan&) { return "unknown render plan"; }
std::string text(const E::PlanHasNoAudio&) { return "the render plan holds no audio"; }
std::string text(const E::PlanBasisMismatch&) { return "the companion basis is not the one held with the render plan"; }
std::string text(const E::InvalidAnchor&) { return "the chapter's word is not in this session"; }
std::string text(const E::UnknownChapter&) { return "unknown chapter"; }
std::string text(const E::ChapterRemoved&) { return "the chapter is removed"; }
std::string text(const E::UnsupportedFile&) { return "the file cannot be decoded for the report"; }
std::string text(const E::EncodeFailed& e) { return fmt::format("the MP3 encoder failed: {}", e.code); }

}  // namespace

std::string EngineError::message() const {
  return std::visit([](const auto& k) { return text(k); }, kind);
}

std::string_view EngineError::code() const { return codes[kind.index()]; }

std::string_view engine_error_code(std::uint32_t tag) {
  if (tag == 0 || tag > codes.size()) return {};
  return codes[tag - 1];
}

}  // namespace dravenil::core
