#include "recording/native_validate.h"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace dravenil::session::recording::native_validate {

bool checked_layout(std::span<const native::NativeRoute> routes, std::span<const native::NativeDevice> devices,
                    std::span<const std::uint32_t> buffer_channels) {
  // 1. The buffers: 1 to 64 of them, none empty, at most 64 channels in all.
  if (buffer_channels.empty() || buffer_channels.size() > 64) return false;
  std::uint32_t delivered = 0;
  for (const std::uint32_t count : buffer_channels) {
    if (count == 0 || __builtin_add_overflow(delivered, count, &delivered)) return false;
  }
  if (delivered > 64) return false;

  // 2 and 3. The flat map: each delivered channel slot names its device.
  std::vector<std::size_t> slot_device;
  std::vector<std::uint32_t> first_slot;
  for (std::size_t d = 0; d < devices.size(); ++d) {
    const auto channels = devices[d].channels();
    if (!channels) return false;
    first_slot.push_back(static_cast<std::uint32_t>(slot_device.size()));
    slot_device.insert(slot_device.end(), *channels, d);
  }
  if (slot_device.size() != delivered) return false;

  // 4. Every route: its buffer address and its device address name the same
  // slot, and no device channel is taken twice.
  std::set<std::pair<std::string_view, std::uint32_t>> taken;
  for (const auto& route : routes) {
    if (route.buffer >= buffer_channels.size() || route.buffer_channel >= buffer_channels[route.buffer]) return false;
    if (!taken.emplace(route.device_uid, route.channel).second) return false;
    std::uint32_t position = route.buffer_channel;
    for (std::uint32_t b = 0; b < route.buffer; ++b) position += buffer_channels[b];
    std::size_t device = devices.size();
    for (std::size_t d = 0; d < devices.size() && device == devices.size(); ++d)
      if (devices[d].uid == route.device_uid) device = d;
    if (device == devices.size()) return false;
    const auto channels = devices[device].channels();
    if (!channels || route.channel >= *channels || position >= slot_device.size()) return false;
    if (slot_device[position] != device) return false;
    if (position != first_slot[device] + route.channel) return false;
  }
  return true;
}

}  // namespace dravenil::session::recording::native_validate
