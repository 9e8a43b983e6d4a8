#include <atomic>

#include "sinc_points.h"

namespace dravenil::audio::detail {

namespace {

// -1: no forced path.
std::atomic<int> forced_sinc_path{-1};

}  // namespace

bool sinc_path_supported(SincPath path) {
  switch (path) {
    case SincPath::portable:
      return true;
    case SincPath::avx2:
      return __builtin_cpu_supports("avx2");
    case SincPath::avx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
}

SincPath sinc_path() {
  const int forced = forced_sinc_path.load(std::memory_order_relaxed);
  if (forced >= 0) return static_cast<SincPath>(forced);
  if (sinc_path_supported(SincPath::avx512)) return SincPath::avx512;
  if (sinc_path_supported(SincPath::avx2)) return SincPath::avx2;
  return SincPath::portable;
}

void force_sinc_path(std::optional<SincPath> path) {
  forced_sinc_path.store(path ? static_cast<int>(*path) : -1, std::memory_order_relaxed);
}

SincPointsFn sinc_points_for(SincPath path) {
  switch (path) {
    case SincPath::avx2:
      return sinc_points_avx2;
    case SincPath::avx512:
      return sinc_points_avx512;
    case SincPath::portable:
      break;
  }
  return sinc_points_portable;
}

}  // namespace dravenil::audio::detail
