#pragma once

// Starting a media import in an open session: what is already known of its
// request, the disk space it needs, and the job that copies, claims and
// builds it. Runs under the core lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/units.h"
#include "dravenil-core/uuid.h"
#include "media/ticket.h"

namespace dravenil::session {
class Core;
struct Open;
}  // namespace dravenil::session

namespace dravenil::session::media {

// What the probe of the source (or the recording it duplicates) tells.
struct ImportProbe {
  std::uint32_t rate = 0;
  std::optional<std::uint64_t> frames;
  std::uint64_t size = 0;  // bytes of the source file
};

// Free space every import leaves on the volume beyond what imports occupy.
inline constexpr std::uint64_t import_headroom = 1'000'000'000;

// The bytes one import occupies: the file, its cache and 1.6 % of the cache
// for the pyramid and sidecar, saturating. The cache holds 4 bytes per frame at
// the session rate (the source's rate while the session has none); a source of
// unknown length counts 24 bytes of cache per byte of file.
std::uint64_t import_need(const ImportProbe& probe, std::optional<core::SampleRate> session_rate);

struct KnownImport {
  struct Imported {
    core::TrackId track;
  };
  struct InProgress {
    std::shared_ptr<Ticket> ticket;
  };
  struct NotStarted {};
  std::variant<Imported, InProgress, NotStarted> value;
};

// The track an earlier import of `request` made, the ticket of the one that
// runs, or neither. RequestIdReused when another command used the id.
core::Result<KnownImport> known(Open& open, const core::RequestId& request);

// Checks the space (InsufficientDiskSpace when `available` is short of this
// import's need, the headroom and every import in flight), records the import
// in flight and starts its job thread "dravenil-import". Gives the ticket on
// which the track id arrives.
core::Result<std::shared_ptr<Ticket>> start(Core& core, Open& open, const core::RequestId& request,
                                            const std::filesystem::path& source, const ImportProbe& probe,
                                            std::uint64_t available, std::optional<core::Uuid> operation);

}  // namespace dravenil::session::media
