#pragma once

// The layout rule shared by the plan and arrangement checks: the capture
// callback's buffers carry the devices' channels back to back in device
// order, and every route's buffer address and device address name the same
// channel, each device channel at most once.

#include <cstdint>
#include <span>

#include "recording/native.h"

namespace dravenil::session::recording::native_validate {

// With no devices, true only for an empty route list.
bool checked_layout(std::span<const native::NativeRoute> routes, std::span<const native::NativeDevice> devices,
                    std::span<const std::uint32_t> buffer_channels);

}  // namespace dravenil::session::recording::native_validate
