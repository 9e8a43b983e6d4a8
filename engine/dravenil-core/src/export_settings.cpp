#include "dravenil-core/export_settings.h"

namespace dravenil::core {

Result<void> ExportSettings::validate() const {
  if (destination.kind == DestinationKind::custom) {
    if (auto target = destination.target_lufs(); !target) return std::unexpected(target.error());
  }
  if (format_of(quality) != format) return std::unexpected(EngineError::InvalidSetting{SettingName::quality});
  return {};
}

}  // namespace dravenil::core
