#include "media/import.h"

#include <algorithm>
#include <utility>

#include "db/requests.h"
#include "db/tracks.h"
#include "dravenil-audio/build_control.h"
#include "dravenil-core/saturating.h"
#include "dravenil-core/try.h"
#include "import_job.h"
#include "session/core.h"

namespace dravenil::session::media {

namespace {

// ⌈a × b ÷ c⌉ exactly, saturating at the largest 64-bit value.
std::uint64_t scaled_up(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  const unsigned __int128 quotient = (product + c - 1) / c;
  const unsigned __int128 largest = UINT64_MAX;
  return static_cast<std::uint64_t>(std::min(quotient, largest));
}

}  // namespace

std::uint64_t import_need(const ImportProbe& probe, std::optional<core::SampleRate> session_rate) {
  const std::uint64_t cache_rate = session_rate ? session_rate->value : probe.rate;
  const std::uint64_t cache =
      probe.frames ? core::sat_mul(4, scaled_up(*probe.frames, cache_rate, std::max<std::uint64_t>(probe.rate, 1)))
                   : core::sat_mul(24, probe.size);
  return core::sat_add(core::sat_add(probe.size, cache), scaled_up(cache, 16, 1000));
}

core::Result<KnownImport> known(Open& open, const core::RequestId& request) {
  auto imported = DRAVENIL_TRY(db::tracks::track_of_request(open.db.conn(), request));
  if (imported) return KnownImport{KnownImport::Imported{*imported}};

  // Any other earlier use of the id, a stored result or an edit, was another command's.
  auto use = DRAVENIL_TRY(db::requests::request_use(open.db.conn(), request));
  if (!std::holds_alternative<db::requests::NotUsed>(use)) {
    return std::unexpected(core::EngineError::RequestIdReused{request});
  }

  if (auto entry = open.imports.in_flight.find(request); entry != open.imports.in_flight.end()) {
    return KnownImport{KnownImport::InProgress{entry->second.ticket}};
  }
  return KnownImport{KnownImport::NotStarted{}};
}

core::Result<std::shared_ptr<Ticket>> start(Core& core, Open& open, const core::RequestId& request,
                                            const std::filesystem::path& source, const ImportProbe& probe,
                                            std::uint64_t available, std::optional<core::Uuid> operation) {
  const std::uint64_t need = import_need(probe, open.rate);
  std::uint64_t required = core::sat_add(need, import_headroom);
  for (const auto& [id, entry] : open.imports.in_flight) required = core::sat_add(required, entry.reserved);
  if (available < required) {
    return std::unexpected(core::EngineError::InsufficientDiskSpace{required, available});
  }

  auto control = std::make_shared<audio::BuildControl>();
  auto ticket = std::make_shared<Ticket>();
  core.jobs().register_control(control);
  open.imports.in_flight.insert_or_assign(request, InFlight{ticket, control, need, std::nullopt});

  ImportJob job;
  job.source = source;
  job.core = core.shared_from_this();
  job.control = control;
  job.ticket = ticket;
  job.request = request;
  job.reserved = need;
  job.source_rate = probe.rate;
  job.source_size = probe.size;
  job.expected_rate = open.rate ? open.rate->value : probe.rate;
  job.operation = operation;
  auto started = core.jobs().spawn("dravenil-import", [job = std::move(job)]() mutable { job.run(); });
  if (!started) {
    open.imports.finish(request);
    return std::unexpected(std::move(started.error()));
  }
  return ticket;
}

}  // namespace dravenil::session::media
