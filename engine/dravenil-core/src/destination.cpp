#include "dravenil-core/destination.h"

namespace dravenil::core {

Result<float> Destination::target_lufs() const {
  switch (kind) {
    case DestinationKind::apple_podcasts:
      return -16.0F;
    case DestinationKind::spotify:
      return -14.0F;
    case DestinationKind::broadcast:
      return -23.0F;
    case DestinationKind::custom:
      break;
  }
  if (custom_lufs < -24 || custom_lufs > -12)
    return std::unexpected(EngineError::InvalidSetting{SettingName::custom_target});
  return static_cast<float>(custom_lufs);
}

}  // namespace dravenil::core
