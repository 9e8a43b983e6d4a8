#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the engine with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and runs every test, the
# fuzz drivers over their corpora among them.
# Every C++ file must be formatted by .clang-format first.
# BUILD_DIR chooses the build folder (default: build/ci in the checkout).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

"$root/scripts/check_format.sh"

build=${BUILD_DIR:-$root/build/ci}
jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DDRAVENIL_SANITIZE=ON -DDRAVENIL_WERROR=ON -DDRAVENIL_FUZZ=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
