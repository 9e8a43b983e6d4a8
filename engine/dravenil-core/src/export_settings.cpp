#include "dravenil-core/export_settings.h"

#include "dravenil-core/try.h"

namespace dravenil::core {

Result<void> ExportSettings::validate() const {
  if (destination.kind == DestinationKind::custom) DRAVENIL_TRY(destination.target_lufs());
  if (format_of(quality) != format) return std::unexpected(EngineError::InvalidSetting{SettingName::quality});
  return {};
}

}  // namespace dravenil::core
