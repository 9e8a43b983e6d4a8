#include "dravenil-core/warning.h"

#include <fmt/core.h>

namespace dravenil::core {

Warning Warning::synced_folder() {
  return {WarningCode::SyncedFolder, std::nullopt,
          "recordings and transcripts copied into this session will be uploaded by iCloud or "
          "your sync service"};
}

Warning Warning::resampled_on_import(const TrackId& track, std::string_view name, std::uint32_t media_rate,
                                     std::uint32_t session_rate) {
  return {WarningCode::ResampledOnImport, track,
          fmt::format("{} was recorded at {} Hz and was resampled to the session rate of {} Hz on "
                      "import",
                      name, media_rate, session_rate)};
}

Warning Warning::downmixed_on_import(const TrackId& track, std::string_view name) {
  return {WarningCode::DownmixedOnImport, track,
          fmt::format("{} had more than one channel and was mixed down to mono on import", name)};
}

Warning Warning::retire_list_overflow(std::uint64_t count) {
  return {WarningCode::RetireListOverflow, std::nullopt,
          fmt::format("playback has kept 1,024 superseded edit lists waiting for the audio "
                      "device ({} times); memory use grows until playback moves again",
                      count)};
}

Warning Warning::low_filler_recall(const TrackId& track) {
  return {WarningCode::LowFillerRecall, track, "This engine drops most filler words; the clean-up list will be short"};
}

Warning Warning::orphaned_edits(std::uint32_t count) {
  return {WarningCode::OrphanedEdits, std::nullopt,
          fmt::format("{} transcript edits no longer line up with the words; they are listed "
                      "under Speakers for review",
                      count)};
}

Warning Warning::transcript_stale(const TrackId& track, std::optional<std::string_view> name, bool finding) {
  std::string_view shown = name ? *name : std::string_view("A track");
  return {WarningCode::TranscriptStale, track,
          finding ? fmt::format("Finding the long pauses of {}", shown)
                  : fmt::format("{} is not ready, so long pauses are not shown", shown)};
}

void to_json(json::Value& out, const Warning& warning) {
  json::ObjectWriter w(out);
  w.field("code", warning.code);
  w.field("track", warning.track);
  w.field("text", warning.text);
}

}  // namespace dravenil::core
