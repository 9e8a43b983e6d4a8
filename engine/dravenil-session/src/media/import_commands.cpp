// The session's media import commands: import, progress and cancel.

#include <system_error>
#include <utility>

#include "bundle/io_error.h"
#include "dravenil-audio/packet_decoder.h"
#include "dravenil-core/try.h"
#include "dravenil-session/media/media_progress.h"
#include "dravenil-session/session/session.h"
#include "media/import.h"
#include "recording/duplicate_source.h"
#include "session/core.h"
#include "session/open.h"

namespace dravenil::session {

namespace {

// What the decoders tell of the source (or, for a file they refuse, of the
// recorded track it duplicates), and its size.
core::Result<media::ImportProbe> probe_source(Core& core, const std::filesystem::path& source) {
  auto shape = audio::probe(source);
  if (!shape) {
    auto recorded = recording::duplicate_source_info(core, source);
    if (!recorded) return std::unexpected(std::move(recorded.error()));
    if (!*recorded) return std::unexpected(std::move(shape.error()));
    shape = **recorded;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(source, ec);
  if (ec) return std::unexpected(bundle::io_error(source, ec));
  return media::ImportProbe{shape->sample_rate, shape->declared_frames, size};
}

}  // namespace

core::Result<core::TrackId> Session::import(const core::RequestId& request, const std::filesystem::path& source,
                                            std::uint64_t available) {
  return import_for_operation(request, source, available, std::nullopt);
}

core::Result<core::TrackId> Session::import_for_operation(const core::RequestId& request,
                                                          const std::filesystem::path& source, std::uint64_t available,
                                                          std::optional<core::Uuid> operation) {
  Core& core = *core_;
  std::optional<media::ImportProbe> probe;
  for (;;) {
    std::shared_ptr<media::Ticket> ticket;
    {
      LockedCore locked = DRAVENIL_TRY(core.lock());
      // Asked again after the probe: another call may have started or finished
      // the same request meanwhile.
      const media::KnownImport earlier = DRAVENIL_TRY(media::known(locked.open(), request));
      if (auto* imported = std::get_if<media::KnownImport::Imported>(&earlier.value)) return imported->track;
      if (auto* running = std::get_if<media::KnownImport::InProgress>(&earlier.value)) {
        ticket = running->ticket;
      } else if (probe) {
        ticket = DRAVENIL_TRY(media::start(core, locked.open(), request, source, *probe, available, operation));
      }
    }
    if (ticket) return ticket->wait();
    // Probing reads the file: no lock is held meanwhile.
    probe = DRAVENIL_TRY(probe_source(core, source));
  }
}

core::Result<media::MediaProgress> Session::progress(const core::TrackId& track) const {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  if (const auto* entry = locked->imports.in_flight_for(track)) {
    return media::MediaProgress{media::MediaProgress::Running{entry->control->fraction()}};
  }
  if (auto rebuild = locked->imports.rebuilds.find(track); rebuild != locked->imports.rebuilds.end()) {
    return media::MediaProgress{media::MediaProgress::Running{rebuild->second->fraction()}};
  }
  if (const Track* found = locked->tracks.find(track)) {
    return media::MediaProgress{media::MediaProgress::Done{found->state}};
  }
  if (auto failure = locked->imports.failures.find(track); failure != locked->imports.failures.end()) {
    return media::MediaProgress{media::MediaProgress::Ended{failure->second}};
  }
  return std::unexpected(core::EngineError::UnknownTrack{});
}

core::Result<void> Session::cancel_import(const core::TrackId& track) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  const auto* entry = locked->imports.in_flight_for(track);
  if (!entry) return std::unexpected(core::EngineError::UnknownTrack{});
  entry->control->cancel();
  return {};
}

core::Result<void> Session::cancel_import_request(const core::RequestId& request) {
  LockedCore locked = DRAVENIL_TRY(core_->lock());
  auto entry = locked->imports.in_flight.find(request);
  if (entry == locked->imports.in_flight.end()) return std::unexpected(core::EngineError::UnknownTrack{});
  entry->second.control->cancel();
  return {};
}

}  // namespace dravenil::session
