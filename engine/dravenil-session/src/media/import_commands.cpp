// The session's media import commands: import, progress and cancel.

#include <system_error>
#include <utility>

#include "bundle/io_error.h"
#include "dravenil-audio/packet_decoder.h"
#include "dravenil-session/media/media_progress.h"
#include "dravenil-session/session/session.h"
#include "media/import.h"
#include "recording/duplicate_source.h"
#include "session/core.h"

namespace dravenil::session {

namespace {

core::EngineError unknown_session() { return core::EngineError::UnknownSession{}; }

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
      auto held = core.command();
      auto& open = core.state(held);
      if (!open || open->offline) return std::unexpected(unknown_session());
      // Asked again after the probe: another call may have started or finished
      // the same request meanwhile.
      auto earlier = media::known(*open, request);
      if (!earlier) return std::unexpected(std::move(earlier.error()));
      if (auto* imported = std::get_if<media::KnownImport::Imported>(&earlier->value)) return imported->track;
      if (auto* running = std::get_if<media::KnownImport::InProgress>(&earlier->value)) {
        ticket = running->ticket;
      } else if (probe) {
        auto started = media::start(core, *open, request, source, *probe, available, operation);
        if (!started) return std::unexpected(std::move(started.error()));
        ticket = std::move(*started);
      }
    }
    if (ticket) return ticket->wait();
    // Probing reads the file: no lock is held meanwhile.
    auto probed = probe_source(core, source);
    if (!probed) return std::unexpected(std::move(probed.error()));
    probe = *probed;
  }
}

core::Result<media::MediaProgress> Session::progress(const core::TrackId& track) const {
  Core& core = *core_;
  auto held = core.command();
  auto& open = core.state(held);
  if (!open || open->offline) return std::unexpected(unknown_session());
  if (const auto* entry = open->imports.in_flight_for(track)) {
    return media::MediaProgress{media::MediaProgress::Running{entry->control->fraction()}};
  }
  if (auto rebuild = open->imports.rebuilds.find(track); rebuild != open->imports.rebuilds.end()) {
    return media::MediaProgress{media::MediaProgress::Running{rebuild->second->fraction()}};
  }
  if (const Track* found = open->tracks.find(track)) {
    return media::MediaProgress{media::MediaProgress::Done{found->state}};
  }
  if (auto failure = open->imports.failures.find(track); failure != open->imports.failures.end()) {
    return media::MediaProgress{media::MediaProgress::Ended{failure->second}};
  }
  return std::unexpected(core::EngineError::UnknownTrack{});
}

core::Result<void> Session::cancel_import(const core::TrackId& track) {
  Core& core = *core_;
  auto held = core.command();
  auto& open = core.state(held);
  if (!open || open->offline) return std::unexpected(unknown_session());
  const auto* entry = open->imports.in_flight_for(track);
  if (!entry) return std::unexpected(core::EngineError::UnknownTrack{});
  entry->control->cancel();
  return {};
}

core::Result<void> Session::cancel_import_request(const core::RequestId& request) {
  Core& core = *core_;
  auto held = core.command();
  auto& open = core.state(held);
  if (!open || open->offline) return std::unexpected(unknown_session());
  auto entry = open->imports.in_flight.find(request);
  if (entry == open->imports.in_flight.end()) return std::unexpected(core::EngineError::UnknownTrack{});
  entry->second.control->cancel();
  return {};
}

}  // namespace dravenil::session
