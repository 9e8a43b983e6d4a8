// Which BLAKE3 kernel runs: chosen at first use from what the processor
// reports, rather than through an ifunc resolver, which the dynamic loader
// would run during relocation, before the sanitizers' runtime or the
// processor-feature table are set up.
#include "blake3/kernel.h"

#include <atomic>

namespace dravenil::core::blake3 {
namespace {

constexpr Kernel portable_kernel{Path::portable, 1, hash_many_portable};
#if defined(__x86_64__)
constexpr Kernel sse41_kernel{Path::sse41, 4, hash_many_sse41};
constexpr Kernel avx2_kernel{Path::avx2, 8, hash_many_avx2};
constexpr Kernel avx512_kernel{Path::avx512, 16, hash_many_avx512};
#endif

const Kernel& kernel_for(Path path) {
  switch (path) {
#if defined(__x86_64__)
    case Path::sse41:
      return sse41_kernel;
    case Path::avx2:
      return avx2_kernel;
    case Path::avx512:
      return avx512_kernel;
#endif
    default:
      return portable_kernel;
  }
}

const Kernel* widest_supported_kernel() {
  for (Path path : {Path::avx512, Path::avx2, Path::sse41})
    if (path_supported(path)) return &kernel_for(path);
  return &portable_kernel;
}

std::atomic<const Kernel*>& chosen_kernel() {
  static std::atomic<const Kernel*> chosen{widest_supported_kernel()};
  return chosen;
}

}  // namespace

bool path_supported(Path path) {
#if defined(__x86_64__)
  // Also checks that the operating system saves the vector registers: the
  // feature bits of libgcc are set only when XCR0 shows the YMM state (for
  // AVX2) or the mask and full ZMM state (for AVX-512) enabled.
  __builtin_cpu_init();
  switch (path) {
    case Path::portable:
      return true;
    case Path::sse41:
      return __builtin_cpu_supports("sse4.1");
    case Path::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("sse4.1");
    case Path::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx2") && __builtin_cpu_supports("sse4.1");
  }
  return false;
#else
  return path == Path::portable;
#endif
}

const Kernel& active_kernel() { return *chosen_kernel().load(std::memory_order_relaxed); }

Path use_path(Path path) { return chosen_kernel().exchange(&kernel_for(path))->path; }

}  // namespace dravenil::core::blake3
