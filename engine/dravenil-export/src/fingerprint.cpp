#include "dravenil-export/fingerprint.h"

#include "dravenil-core/path_equality.h"

namespace dravenil::exporting {

namespace {

bool same_fields(const Fingerprint::Wav& a, const Fingerprint::Wav& b) {
  return core::same_path(a.destination, b.destination) && a.session == b.session && a.scope == b.scope &&
         a.depth == b.depth;
}
bool same_fields(const Fingerprint::Measure& a, const Fingerprint::Measure& b) {
  return a.session == b.session && a.channels == b.channels;
}
bool same_fields(const Fingerprint::Stream& a, const Fingerprint::Stream& b) { return a.session == b.session; }
bool same_fields(const Fingerprint::Report& a, const Fingerprint::Report& b) {
  return core::same_path(a.file, b.file) && a.session == b.session;
}
bool same_fields(const Fingerprint::Timeline& a, const Fingerprint::Timeline& b) { return a.session == b.session; }

}  // namespace

bool operator==(const Fingerprint& a, const Fingerprint& b) {
  if (a.value.index() != b.value.index()) return false;
  return std::visit(
      [&b](const auto& mine) {
        using Case = std::decay_t<decltype(mine)>;
        return same_fields(mine, std::get<Case>(b.value));
      },
      a.value);
}

}  // namespace dravenil::exporting
